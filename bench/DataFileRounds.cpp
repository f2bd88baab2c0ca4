/*
 * Times how long the data files of many receivers take to build, with fetch supplying the server's
 * replies. The request lambda wraps fetch, timing and counting each call, and every call of
 * BuildDataFile goes through it. All receivers share one record, one manual parameter list, one
 * type table and one file lock; only N and their SNV and FileSeq entries differ. Each iteration's
 * total time is summed, and the time spent in requests is subtracted from it to give the write
 * time.
 */
#include "DataFileRounds.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "data/DataFileWriter.h"

void RunDataFileRounds(benchmark::State& state, const std::string& folder,
                       const std::function<std::string(const std::string& command)>& fetch) {
  const int fileType = static_cast<int>(state.range(0));
  const int receivers = static_cast<int>(state.range(1));
  double requestSeconds = 0;
  std::int64_t requests = 0;
  // Sums the time spent inside fetch and the number of calls over every iteration; these totals
  // are divided by the iteration count at the end.
  const auto request = [&](const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    std::string reply = fetch(command);
    requestSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++requests;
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
  // One SNV and one FileSeq entry per receiver, reached by index n - 1.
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
    // This total includes the time spent in requests.
    totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["request_s"] = requestSeconds / iterations;
  // For example, with 3 iterations, a total of 1.5 s and 0.6 s spent in requests, write_s is (1.5
  // - 0.6) / 3 = 0.3 and request_s is 0.2.
  state.counters["write_s"] = (totalSeconds - requestSeconds) / iterations;
  state.counters["requests"] = static_cast<double>(requests) / iterations;
  state.counters["receivers"] = receivers;
}
