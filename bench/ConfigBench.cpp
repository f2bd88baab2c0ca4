// Load and save of 1,000 receivers: 19,001 single-key writes and as many
// reads, each of them on the file at once.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/IniCtrl.h"
#include "config/RecieverList.h"

namespace {

constexpr int kRecievers = 1000;

struct TBenchFolder {
  TBenchFolder() {
    Path = std::filesystem::temp_directory_path() / ("zelvar-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Path);
  }
  ~TBenchFolder() { std::filesystem::remove_all(Path); }
  std::string Folder() const { return Path.string() + "/"; }
  std::filesystem::path Path;
};

TRecieverList Filled() {
  TRecieverList list;
  list.FRecieverCount = kRecievers;
  list.CreateRecievers(kRecievers);
  for (int i = 0; i < kRecievers; ++i) {
    TRecieverRec& rec = *list.FRecievers[static_cast<std::size_t>(i)];
    rec.Transfer.PathName = "/mnt/отчёты/узел " + std::to_string(i) + "/";
    rec.Transfer.FileName = "day.txt";
    rec.Transfer.Interval = std::chrono::seconds(900 + i);
    rec.FTP.Host = "ftp.station.local";
    rec.FTP.User = "оператор";
    rec.FTP.Pswd = "пароль";
  }
  return list;
}

void BM_SaveRecievers(benchmark::State& state) {
  TBenchFolder folder;
  TIniCtrl ini(folder.Folder(), "zelvar");
  const TRecieverList list = Filled();
  for (auto _ : state) {
    std::filesystem::remove(folder.Path / "Zelvar.ini");
    list.SaveRecievers(ini);
  }
}

void BM_LoadRecievers(benchmark::State& state) {
  TBenchFolder folder;
  TIniCtrl ini(folder.Folder(), "zelvar");
  Filled().SaveRecievers(ini);
  for (auto _ : state) {
    TRecieverList list;
    list.LoadRecievers(ini, folder.Folder(), {}, {});
    benchmark::DoNotOptimize(list.FRecieverCount);
  }
}

}  // namespace

BENCHMARK(BM_SaveRecievers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadRecievers)->Unit(benchmark::kMillisecond)->Iterations(3);
