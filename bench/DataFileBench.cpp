// Building the data files of many receivers, with the data server's replies
// scripted. The split into request and write time uses the time spent inside
// the request function; against the real substitute server the request time
// is measured by the integration benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/DataFileWriter.h"
#include "platform/DecimalSeparator.h"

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

// fileType 0 text, 1 СДКУ, 2 the first catalogue type; every receiver takes
// all records and parameters of line 1 and the manual parameters.
void BM_BuildDataFiles(benchmark::State& state) {
  SetDecimalSeparator('.');
  const int fileType = static_cast<int>(state.range(0));
  const int receivers = static_cast<int>(state.range(1));
  std::string folder = (std::filesystem::temp_directory_path() / "zelvar-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  folder += "/";

  const std::map<std::string, std::string> replies = {
      {"GetAllMgnData", "Сумма\r\n1.5\r\n0.5\r\n1.0\r\nEndMgnDataSum\r\n"},
      {"GetRepData 1 4 -1 -1", BlockReply(1, 4, 2)},
      {"GetRepData 1 4 0 3", "850.25"},
      {"GetRepData 1 4 0 10", "86400"},
  };
  double requestSeconds = 0;
  const auto request = [&](const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    std::string reply = replies.at(command);
    requestSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reply;
  };

  TRecieverRec rec;
  rec.Transfer.FileName = "day.dat";
  rec.Transfer.DataType = "1";
  rec.Transfer.DataRazdel = 4;
  rec.Transfer.DataPage = -1;
  rec.Transfer.DataParam = -1;
  rec.Transfer.DataFileType = fileType;
  rec.HndEnabled = true;
  const std::vector<std::string> manual = {"<DateTime>;DBL8;Время;Текущее время",
                                           "<Pвх, кгс/см2>;FLT4;Pin;Вход", "12,5;INT2;Руч;Число"};
  const std::vector<std::vector<std::string>> types = {{"1;4;0;3", "1;4;0;10"}};
  std::vector<std::uint8_t> snv(static_cast<std::size_t>(receivers), 1);
  std::vector<std::uint8_t> seq(static_cast<std::size_t>(receivers), 0);
  std::mutex fileLock;
  TDataFileWriter writer;

  double totalSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= receivers; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      writer.BuildDataFile(TDataFileContext{.AppPath = folder,
                                            .N = n,
                                            .Reciever = rec,
                                            .SNV = snv[i],
                                            .FileSeq = seq[i],
                                            .LBHnd = manual,
                                            .FFileTypeDefs = types,
                                            .FSDKUSystem = "SYS",
                                            .FSDKUObject = "СИКН №",
                                            .FFileLock = fileLock,
                                            .ServerConnected = true,
                                            .Request = request,
                                            .LogError = {},
                                            .Now = {}});
    }
    totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["request_s"] = requestSeconds / iterations;
  state.counters["write_s"] = (totalSeconds - requestSeconds) / iterations;
  state.counters["receivers"] = receivers;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

BENCHMARK(BM_BuildDataFiles)
    ->ArgsProduct({{0, 1, 2}, {1000}})
    ->ArgNames({"type", "receivers"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
