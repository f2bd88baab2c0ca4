// Copy delivery of a 200 MB staged file by the transfer's worker (queued by a
// start of transfer, copied to a temporary name and renamed), beside `cp` of
// the same file into the same folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/dialup/SimModemBackend.h"
#include "net/dialup/SimModemScript.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "transfer/Transfer.h"

namespace {

// 200 << 20 is 200 MiB, which is 200 of the 1 MiB chunks written below, so the file ends exactly
// at this size; both benchmarks report bytes as iterations times this size.
constexpr std::size_t kFileSize = 200u << 20;

struct TCopySetup {
  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  TGeneralOptions Options;
  TEventLog Log{Dispatcher, [] { return 200; }};
  TRecieverList List;
  std::unique_ptr<TTransfer> Transfer;

  TCopySetup() {
    std::filesystem::create_directories(Dir.File("Send/1"));
    std::filesystem::create_directories(Dir.File("out"));
    std::ofstream out(Dir.File("Send/1/day.dat"), std::ios::binary);
    std::string chunk(1 << 20, '\0');
    // Each byte is i * 31 + 7 cut to a char, so the chunk holds a repeating, varied pattern rather
    // than only zero bytes.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
    for (std::size_t written = 0; written < kFileSize; written += chunk.size()) out << chunk;
    out.close();

    // The only receiver in the list: sending is on and it delivers day.dat into out/ with a
    // one-hour interval.
    auto rec = std::make_unique<TRecieverRec>();
    rec->SendEnabled = true;
    rec->Transfer.FileName = "day.dat";
    rec->Transfer.PathName = Dir.File("out/");
    rec->Transfer.Interval = std::chrono::hours(1);
    List.AddReciever(std::move(rec));
    // The simulated modem script names no modems.
    std::istringstream noModem("modems =\n");
    Transfer =
        std::make_unique<TTransfer>(Dispatcher, Log, Options, Messages, List, Dir.Path(),
                                    std::make_shared<TSimModemBackend>(ParseSimScript(noModem)));
  }
  // The transfer's worker is stopped here, before the dispatcher and the other members it was
  // built with are destroyed.
  ~TCopySetup() { Transfer->StopForClose(); }
};

// A function-local static, so both benchmarks share one folder and the 200 MB file is written only
// once, on first use.
TCopySetup& Setup() {
  static TCopySetup setup;
  return setup;
}

void BM_CopyDeliveryZelvar(benchmark::State& state) {
  auto& s = Setup();
  for (auto _ : state) {
    // Each iteration is one whole delivery: the send is switched on, the dispatcher runs until the
    // worker is idle again, and then the send is switched off before the next round.
    s.Transfer->SButSendClick(true);  // queues the receiver's job at once
    s.Dispatcher.WaitWhile([&s] { return !TTransferProbe(*s.Transfer).WorkerIdle(); });
    s.Transfer->SButSendClick(false);
  }
  // Checked after the timed loop, so a short copy ends the run with an error instead of passing as
  // a fast one.
  if (std::filesystem::file_size(s.Dir.File("out/day.dat")) != kFileSize) {
    state.SkipWithError("the delivered file is incomplete");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_CopyDeliveryCp(benchmark::State& state) {
  auto& s = Setup();
  // The copy goes to cp.dat, so it never overwrites out/day.dat from the other benchmark.
  const std::string command =
      "cp '" + s.Dir.File("Send/1/day.dat") + "' '" + s.Dir.File("out/cp.dat") + "'";
  for (auto _ : state) {
    // A non-zero result from std::system means the shell or cp failed; the loop stops at once.
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

}  // namespace

// Real time is measured because the copy runs on the worker thread or in a cp process, not on the
// benchmark's thread; each benchmark runs for at least 3 seconds.
BENCHMARK(BM_CopyDeliveryZelvar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CopyDeliveryCp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
