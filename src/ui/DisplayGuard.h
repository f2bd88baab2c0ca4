#pragma once

#include <QtGlobal>

// Held while the QApplication is made. Qt ends a program that finds no
// display with an abort and a core dump; under this guard it ends with one
// Russian and one English line on stderr that say what is missing and how to
// run without a display, and the exit code kNoDisplayExitCode.
class TDisplayGuard {
 public:
  static constexpr int kNoDisplayExitCode = 1;

  TDisplayGuard();
  ~TDisplayGuard();
  TDisplayGuard(const TDisplayGuard&) = delete;
  TDisplayGuard& operator=(const TDisplayGuard&) = delete;

 private:
  QtMessageHandler FPrevious;
};
