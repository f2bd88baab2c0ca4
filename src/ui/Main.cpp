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
  // A copy that is closing is waited for; one that runs ends this start silently.
  TSingleInstanceGuard guard(InstanceLockFile(programFolder));
  if (!guard.Acquired()) {
    if (!guard.HolderStillClosing()) return 0;
    std::fputs(
        "zelvar: копия, завершающая работу, не закончила её за 15 с: запуск отменён.\n"
        "zelvar: the copy that is closing did not end within 15 s: not started.\n",
        stderr);
    return 1;
  }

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

  form.OnClosing = [&guard] { guard.MarkClosing(); };
  TShutdownSignalWatcher signalWatcher([&dispatcher, &window, &guard](int) {
    guard.MarkClosing();  // at once: a start from now on waits for this copy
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
