// One settings operation on a large settings file: a read checks the kept
// parse against the file (and parses it again when the file changed), a write
// outside a save replaces the file (temporary file, flush, rename).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "config/IniCtrl.h"

namespace {

constexpr int kSections = 1000;
constexpr const char* kKeys[] = {"Send",           "PathName",   "FileName",  "SourcePathName",
                                 "SourceFileName", "Interval",   "EntryName", "DataType",
                                 "ParamType",      "DataRazdel", "DataPage",  "DataParam",
                                 "DataFileType",   "FTPEnabled", "FTPHost",   "FTPUser",
                                 "FTPP",           "HndEnabled", "SNV"};

// 1000 receiver sections of 19 keys each: 20,000 lines.
class TLargeSettings {
 public:
  TLargeSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern + "/";
    std::ofstream out(FFolder + "Zelvar.ini", std::ios::binary);
    for (int n = 1; n <= kSections; ++n) {
      out << "[" << n << "Reciever]\r\n";
      for (const char* key : kKeys) out << key << "=value of " << key << " " << n << "\r\n";
    }
  }
  ~TLargeSettings() {
    std::error_code error;
    std::filesystem::remove_all(FFolder, error);
  }
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder;
};

void BM_WriteString(benchmark::State& state) {
  const TLargeSettings settings;
  TIniCtrl ini(settings.Folder(), "zelvar");
  ini.SetIniFile("Zelvar.ini");
  int value = 0;
  for (auto _ : state) ini.WriteString("500Reciever", "FileName", std::to_string(++value));
}
BENCHMARK(BM_WriteString)->Unit(benchmark::kMillisecond);

void BM_ReadString(benchmark::State& state) {
  const TLargeSettings settings;
  TIniCtrl ini(settings.Folder(), "zelvar");
  ini.SetIniFile("Zelvar.ini");
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("1000Reciever", "SNV", ""));
}
BENCHMARK(BM_ReadString)->Unit(benchmark::kMillisecond);

}  // namespace
