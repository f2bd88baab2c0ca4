#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "log/EventLog.h"
#include "net/dialup/SimModemBackend.h"
#include "net/dialup/SimModemScript.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "transfer/Transfer.h"

namespace {

// 1,000 active receivers on the one-second cycle, with a data file builder that
// does nothing, so the figure is the cycle's own cost: the countdowns, and for
// due receivers the job lines and the worker's wake-up. Their jobs name a
// dial-up entry on a machine without a modem, so the worker drops each at once
// and stays out of the measurement.
struct TTickBench {
  explicit TTickBench(std::chrono::seconds interval) {
    std::istringstream script("modems =\n");
    Transfer =
        std::make_unique<TTransfer>(Dispatcher, Log, Options, Messages, List, Dir.Path(),
                                    std::make_shared<TSimModemBackend>(ParseSimScript(script)));
    Transfer->BuildDataFile = [](int) {};
    for (int n = 1; n <= 1000; ++n) {
      auto rec = std::make_unique<TRecieverRec>();
      rec->SendEnabled = true;
      rec->Transfer.EntryName = "Филиал";
      rec->Transfer.PathName = "/mnt/receiver" + std::to_string(n) + "/";
      rec->Transfer.FileName = "day.txt";
      rec->Transfer.Interval = interval;
      List.AddReciever(std::move(rec));
    }
  }
  ~TTickBench() { Transfer->StopForClose(); }

  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TGeneralOptions Options;
  TEventLog Log{Dispatcher, [] { return 5000; }};
  TScriptedMessages Messages;
  TRecieverList List;
  std::unique_ptr<TTransfer> Transfer;
};

}  // namespace

// The usual tick: every receiver counts down, none falls due.
static void BM_TickThousandRecieversNoneDue(benchmark::State& state) {
  TTickBench bench(std::chrono::hours(20));
  for (auto _ : state) bench.Transfer->TimerTimer();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TickThousandRecieversNoneDue)->Unit(benchmark::kMicrosecond);

// The worst tick: all 1,000 fall due at once and queue their jobs.
static void BM_TickThousandRecieversAllDue(benchmark::State& state) {
  TTickBench bench(std::chrono::seconds(1));
  for (auto _ : state) {
    bench.Transfer->TimerTimer();
    state.PauseTiming();
    {
      TTransferProbe probe(*bench.Transfer);
      std::lock_guard guard(probe.FJobLock);
      probe.FJobList.clear();
    }
    bench.Dispatcher.RunPending();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TickThousandRecieversAllDue)->Unit(benchmark::kMicrosecond);
