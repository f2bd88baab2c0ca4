#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Builds the data files of state.range(1) receivers of file type
// state.range(0) (0 text, 1 СДКУ, 2 the first catalogue type) into the folder,
// once per iteration. Every receiver takes all records and parameters of the
// daily section of line 1 and three manual parameters; the catalogue type two
// values. Reports the time spent inside fetch (the data server's replies)
// apart from the rest: converting the replies and writing the staged files.
void RunDataFileRounds(benchmark::State& state, const std::string& folder,
                       const std::function<std::string(const std::string& command)>& fetch);
