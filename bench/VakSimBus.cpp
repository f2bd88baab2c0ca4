/*
 * Starts vak-sim on a private bus with comma decimals, and sets the program to the same separator,
 * or skips the benchmark when vak-sim is missing.
 */
#include "VakSimBus.h"

#include "platform/DecimalSeparator.h"
#include "platform/FileSystem.h"

TVakSimBus::TVakSimBus(benchmark::State& state) {
  const std::string program = ExecutableFolder() + "../tools/vak-sim/vak-sim";
  if (!FileExists(program)) {
    state.SkipWithError("vak-sim is not built");
    return;
  }
  SetDecimalSeparator(',');
  FBus = std::make_unique<TPrivateBus>(TVakSimService{{program, "--decimal-separator", ","}});
}
