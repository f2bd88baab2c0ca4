/*
 * Makes the one QApplication on first call, offscreen unless QT_QPA_PLATFORM is set, and returns
 * it after.
 */
#include "OffscreenApplication.h"

QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "zelvar_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}
