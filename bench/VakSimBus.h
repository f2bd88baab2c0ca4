#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "support/PrivateBus.h"

// vak-sim of the same build tree on a private bus, answering with the ","
// decimal separator the program is then set to. A benchmark without a built
// vak-sim is skipped with the reason.
class TVakSimBus {
 public:
  explicit TVakSimBus(benchmark::State& state);
  bool Running() const { return FBus != nullptr; }

 private:
  std::unique_ptr<TPrivateBus> FBus;
};
