// Building the data files of many receivers, with the data server's replies
// scripted. The split into request and write time uses the time spent inside
// the request function; against the real substitute server the request time
// is measured by the integration benchmark.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "DataFileRounds.h"
#include "platform/DecimalSeparator.h"
#include "support/TempDir.h"

namespace {

std::string BlockReply(int code, int razdel, int pages) {
  std::string text;
  for (int p = 0; p < pages; ++p) {
    text += "RepData_Prbr" + std::to_string(code) + "_Razd" + std::to_string(razdel) + "_Page" +
            std::to_string(p) + ":\r\nЛиния\r\nСуточные\r\n";
    for (int k = 0; k < 10; ++k) text += std::to_string(800 + k) + ".25\r\n";
    text += "86400\r\n";
  }
  return text;
}

void BM_BuildDataFiles(benchmark::State& state) {
  SetDecimalSeparator('.');
  TTempDir folder;

  const std::map<std::string, std::string> replies = {
      {"GetAllMgnData", "Сумма\r\n1.5\r\n0.5\r\n1.0\r\nEndMgnDataSum\r\n"},
      {"GetRepData 1 4 -1 -1", BlockReply(1, 4, 2)},
      {"GetRepData 1 4 0 3", "850.25"},
      {"GetRepData 1 4 0 10", "86400"},
  };
  RunDataFileRounds(state, folder.Path(),
                    [&replies](const std::string& command) { return replies.at(command); });
}

BENCHMARK(BM_BuildDataFiles)
    ->ArgsProduct({{0, 1, 2}, {1000}})
    ->ArgNames({"type", "receivers"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
