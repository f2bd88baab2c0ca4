#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "app/ProgramFolder.h"
#include "app/StatusReport.h"
#include "app/ZelvarForm.h"
#include "platform/DecimalSeparator.h"
#include "platform/ShutdownSignals.h"
#include "platform/SingleInstance.h"
#include "ui/DisplayGuard.h"
#include "ui/MainWindow.h"
#include "ui/QtDispatcher.h"
#include "ui/QtMessages.h"
#include "ui/QtTranslations.h"
#include "ui/Screenshots.h"

int main(int argc, char** argv) {
  // For a monitoring system: no window, no lock, nothing written or created.
  if (argc == 2 && std::strcmp(argv[1], "--status") == 0) {
    return PrintStatusReport(ChosenProgramFolder(), std::time(nullptr), stdout);
  }

  // Before any thread exists, so only the watcher receives the shut-down signals.
  BlockShutdownSignals();

  const std::string programFolder = ProgramFolder();
  TSingleInstanceGuard guard(InstanceLockFile(programFolder));
  if (!guard.Acquired()) return 0;  // another copy runs: end silently

  InitDecimalSeparatorFromLocale();
  std::optional<TDisplayGuard> displayGuard(std::in_place);
  QApplication application(argc, argv);
  displayGuard.reset();
  QApplication::setApplicationName("Модуль передачи данных");
  if (!InstallRussianQtTexts(application)) {
    std::fprintf(stderr,
                 "Qt's Russian texts are not installed (qt6-translations-l10n): "
                 "dialog buttons stay in English.\n");
  }

  TQtDispatcher dispatcher;
  TQtMessages messages;
  TZelvarForm form(dispatcher, messages, programFolder);
  TMainWindow window(form);
  messages.SetParent(&window);

  TShutdownSignalWatcher signalWatcher([&dispatcher, &window](int) {
    dispatcher.Post([&window] { window.CloseWithoutQuestion(); });
  });

  window.show();
  // The screenshot script asks for pictures of the pages, then the program ends.
  if (const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOTS"); !folder.isEmpty()) {
    QTimer::singleShot(500, &window, [&window, folder] {
      SaveScreenshots(window, folder);
      window.CloseWithoutQuestion();
    });
  }
  return QApplication::exec();
}
