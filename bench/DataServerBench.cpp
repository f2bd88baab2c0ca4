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
#include "data/AutoVak.h"
#include "platform/DecimalSeparator.h"
#include "platform/FileSystem.h"
#include "platform/TestDispatcher.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

namespace {

// vak-sim of the same build tree.
std::string VakSimProgram() { return ExecutableFolder() + "../tools/vak-sim/vak-sim"; }

void BM_BuildDataFilesFromServer(benchmark::State& state) {
  if (!FileExists(VakSimProgram())) {
    state.SkipWithError("vak-sim is not built");
    return;
  }
  SetDecimalSeparator(',');
  TPrivateBus bus({{"ru.zelvar.Vak", {VakSimProgram(), "--decimal-separator", ","}}});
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
