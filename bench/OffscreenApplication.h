#pragma once

#include <QApplication>

// The one application of the benchmarks that make widgets: offscreen, unless
// the caller chose a display.
QApplication& OffscreenApplication();
