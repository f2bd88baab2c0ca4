#include <benchmark/benchmark.h>

#include "log/EventLog.h"
#include "support/TestDispatcher.h"

// 1,000 appends to a log held at its largest limit, the steady state of a
// station that has run for a while: every append trims one line.
static void BM_WriteLogThousandAtLimit5000(benchmark::State& state) {
  TTestDispatcher dispatcher;
  TEventLog log(dispatcher, [] { return 5000; });
  const std::string line = "  12.12.2026 14:05:33 Передано: /mnt/receiver/data/day0001.txt";
  for (int i = 0; i < 5001; ++i) log.WriteLog(line);
  dispatcher.RunPending();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) log.WriteLog(line);
    state.PauseTiming();
    dispatcher.RunPending();  // the view's updates, outside the measured part
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WriteLogThousandAtLimit5000)->Unit(benchmark::kMicrosecond);
