// The window's log list at its limit, where every line added drops the
// oldest: the steady state of a station that has run for a while.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>

#include "OffscreenApplication.h"
#include "ui/widgets/LogListBox.h"

namespace {

// A station's delivery lines are all of one length, so in a fixed-pitch font
// the line dropped is always as wide as the widest: the costliest case for
// keeping the sideways range.
QString DeliveryLine(int n) {
  return QString("13.12.2026 14:05:33 Передано: /mnt/receiver/data/day%1.txt")
      .arg(n % 10000, 4, 10, QChar('0'));
}

// One line appended to a full list of `lines` lines; with `events` the view
// is then brought up to date (laid out and painted) as the window's event
// loop does before the next line, without it only the append is measured.
void BM_LogViewAppendAtLimit(benchmark::State& state) {
  OffscreenApplication();
  const int limit = static_cast<int>(state.range(0));
  const bool events = state.range(1) != 0;
  TLogListBox view(nullptr, "LBLog");
  view.resize(780, 240);
  view.show();
  QStringList lines;
  for (int i = 0; i < limit; ++i) lines << DeliveryLine(i);
  view.Reset(lines);
  QApplication::processEvents();
  int next = limit;
  for (auto _ : state) {
    view.Append(1, DeliveryLine(next++));
    if (events) QApplication::processEvents();
  }
  if (view.count() != limit) state.SkipWithError("the list did not stay at its limit");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LogViewAppendAtLimit)
    ->ArgNames({"lines", "events"})
    ->ArgsProduct({{200, 5000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
