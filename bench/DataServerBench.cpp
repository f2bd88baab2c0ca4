// Building the data files of 1,000 receivers against the substitute data
// server on a private session bus: the time spent in the server's requests
// (D-Bus round trips and the server's answers) apart from the time spent
// converting the replies and writing the staged files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DataFileRounds.h"
#include "VakSimBus.h"
#include "data/AutoVak.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace {

void BM_BuildDataFilesFromServer(benchmark::State& state) {
  const TVakSimBus bus(state);
  if (!bus.Running()) return;
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  vak.Connect();
  TTempDir folder;

  RunDataFileRounds(state, folder.Path(),
                    [&vak](const std::string& command) { return vak.RequestData(command); });
  vak.Disconnect();
}

BENCHMARK(BM_BuildDataFilesFromServer)
    ->ArgsProduct({{0, 1, 2}, {1000}})
    ->ArgNames({"type", "receivers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
