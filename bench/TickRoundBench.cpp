// One tick with 1,000 due receivers whose text files are built against the
// substitute data server on a private session bus, as the program's tick
// builds them. A second thread posts a task to the main thread every
// millisecond; the longest gap between two of them running is how long the
// window would not answer. Reports it beside the round's time and the time
// spent inside the data server requests.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "VakSimBus.h"
#include "config/GeneralOptions.h"
#include "data/AutoVak.h"
#include "data/DataFileWriter.h"
#include "log/EventLog.h"
#include "net/dialup/SimModemBackend.h"
#include "net/dialup/SimModemScript.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "transfer/Transfer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecievers = 1000;

void BM_TickRoundFromServer(benchmark::State& state) {
  const TVakSimBus bus(state);
  if (!bus.Running()) return;
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  vak.Connect();
  TTempDir folder;
  TGeneralOptions options;
  TEventLog log{dispatcher, [] { return 5000; }};
  TScriptedMessages messages;
  TRecieverList list;
  list.CreateRecievers(kRecievers);
  for (int n = 1; n <= kRecievers; ++n) {
    TRecieverRec* rec = list.Slot(n).Rec.get();
    rec->SendEnabled = true;
    // The jobs name a dial-up entry on a machine without a modem: the worker
    // drops each at once and stays out of the measurement.
    rec->Transfer.EntryName = "Филиал";
    rec->Transfer.PathName = "/mnt/receiver/";
    rec->Transfer.FileName = "day.txt";
    rec->Transfer.Interval = std::chrono::seconds(1);
    rec->Transfer.DataType = "1";
    rec->Transfer.DataRazdel = 4;
    rec->Transfer.DataPage = -1;
    rec->Transfer.DataParam = -1;
  }
  std::istringstream script("modems =\n");
  TTransfer transfer(dispatcher, log, options, messages, list, folder.Path(),
                     std::make_shared<TSimModemBackend>(ParseSimScript(script)));
  TDataFileWriter writer;
  const std::vector<std::string> manual;
  const std::vector<std::vector<std::string>> types;
  Clock::duration requestTime{};
  transfer.BuildDataFile = [&](int n) {
    TRecieverSlot& slot = list.Slot(n);
    writer.BuildDataFile(TDataFileContext{.AppPath = folder.Path(),
                                          .N = n,
                                          .Reciever = *slot.Rec,
                                          .SNV = slot.SNV,
                                          .FileSeq = slot.FileSeq,
                                          .LBHnd = manual,
                                          .FFileTypeDefs = types,
                                          .FSDKUSystem = "SYS",
                                          .FSDKUObject = "СИКН №",
                                          .FFileLock = transfer.StagingLock(),
                                          .ServerConnected = true,
                                          .Request =
                                              [&](const std::string& command) {
                                                const auto start = Clock::now();
                                                std::string reply = vak.RequestData(command);
                                                requestTime += Clock::now() - start;
                                                return reply;
                                              },
                                          .LogError = {},
                                          .Now = {}});
  };
  transfer.AutoStart();

  double roundSeconds = 0;
  double requestSeconds = 0;
  double longestGap = 0;
  for (auto _ : state) {
    requestTime = {};
    std::vector<Clock::time_point> ran;
    ran.reserve(100000);
    std::atomic<bool> posting{true};
    std::thread poster([&] {
      while (posting) {
        dispatcher.Post([&ran] { ran.push_back(Clock::now()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto start = Clock::now();
    dispatcher.Advance(std::chrono::seconds(1));  // the tick, with every receiver due
    const auto end = Clock::now();
    posting = false;
    poster.join();
    dispatcher.RunPending();

    Clock::time_point previous = start;
    for (const auto at : ran) {
      if (at > end) break;
      longestGap = std::max(longestGap, std::chrono::duration<double>(at - previous).count());
      previous = at;
    }
    longestGap = std::max(longestGap, std::chrono::duration<double>(end - previous).count());
    roundSeconds += std::chrono::duration<double>(end - start).count();
    requestSeconds += std::chrono::duration<double>(requestTime).count();
    TTransferProbe probe(transfer);
    std::lock_guard guard(probe.FJobLock);
    probe.FJobList.clear();
  }
  transfer.StopForClose();
  vak.Disconnect();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["round_s"] = roundSeconds / iterations;
  state.counters["request_s"] = requestSeconds / iterations;
  state.counters["longest_gap_ms"] = longestGap * 1000;
}

BENCHMARK(BM_TickRoundFromServer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
