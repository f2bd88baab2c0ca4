// Load and save of 20 (a station) and 1,000 receivers (a dispatch centre). A
// save is one replacement of the file; a load parses it once.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "support/RecieverSlots.h"

namespace {

struct TBenchFolder {
  TBenchFolder() {
    Path = std::filesystem::temp_directory_path() / ("zelvar-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Path);
  }
  ~TBenchFolder() { std::filesystem::remove_all(Path); }
  std::string Folder() const { return Path.string() + "/"; }
  std::filesystem::path Path;
};

TRecieverList Filled(int count) {
  TRecieverList list;
  list.CreateRecievers(count);
  for (int i = 0; i < count; ++i) {
    TRecieverRec& rec = *list.Slot(i + 1).Rec;
    rec.Transfer.PathName = "/mnt/отчёты/узел " + std::to_string(i) + "/";
    rec.Transfer.FileName = "day.txt";
    rec.Transfer.Interval = std::chrono::seconds(900 + i);
    rec.FTP.Host = "ftp.station.local";
    rec.FTP.User = "оператор";
    rec.FTP.Pswd = "пароль";
  }
  return list;
}

// Leaving configuration with "Да" after the first receiver was deleted: the
// list one shorter, every section moved up, saved over the file it was loaded
// from.
void BM_SaveRecievers(benchmark::State& state) {
  TBenchFolder folder;
  TIniCtrl ini(folder.Folder(), "zelvar");
  const int count = static_cast<int>(state.range(0));
  Filled(count).SaveRecievers(ini);
  TRecieverList list;
  list.LoadRecievers(ini, folder.Folder(), {}, {});
  TRecieverList shorter = WithoutFirst(Filled(count));
  int round = 0;
  for (auto _ : state) (round++ % 2 == 0 ? shorter : list).SaveRecievers(ini);
}

void BM_LoadRecievers(benchmark::State& state) {
  TBenchFolder folder;
  TIniCtrl ini(folder.Folder(), "zelvar");
  Filled(static_cast<int>(state.range(0))).SaveRecievers(ini);
  for (auto _ : state) {
    TRecieverList list;
    list.LoadRecievers(ini, folder.Folder(), {}, {});
    benchmark::DoNotOptimize(list.Count());
  }
}

}  // namespace

BENCHMARK(BM_SaveRecievers)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadRecievers)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);
