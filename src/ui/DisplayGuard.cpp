#include "ui/DisplayGuard.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt's own words while the application is made: told after it was made, and
// left out when no display could be reached, where they only confuse
// ("Could not load the Qt platform plugin ... even though it was found").
QStringList heldMessages;

// While the application is made, the only fatal message Qt gives is that no
// platform plugin could start: a display is missing or cannot be reached.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    heldMessages << qFormatLogMessage(type, context, message);
    return;
  }
  std::fputs(
      "zelvar: нет дисплея для окна программы (DISPLAY не задан или недоступен); "
      "без дисплея запустите её с QT_QPA_PLATFORM=offscreen или через xvfb-run -a.\n"
      "zelvar: no display for the program's window (DISPLAY unset or unreachable); "
      "to run without one, start it with QT_QPA_PLATFORM=offscreen or under xvfb-run -a.\n",
      stderr);
  // Inside Qt's constructor nothing of the station has started yet: nothing to
  // save, and the kernel releases the single-instance lock.
  std::_Exit(TDisplayGuard::kNoDisplayExitCode);
}

}  // namespace

TDisplayGuard::TDisplayGuard() : FPrevious(qInstallMessageHandler(OnQtMessage)) {}

TDisplayGuard::~TDisplayGuard() {
  qInstallMessageHandler(FPrevious);
  for (const QString& message : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  heldMessages.clear();
}
