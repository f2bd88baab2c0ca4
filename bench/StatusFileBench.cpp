// The load of a Status.ini bloated by an older version with the records of
// 300,000 receivers the settings do not have (some 14 MB), beside the real
// records of 1,000 (the file under the 16 MB the program reads): the time, and the resident memory
// it takes at its peak, with the receivers told before the read (as the program does) and without.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "transfer/DeliveryStatus.h"

namespace {

constexpr int kRecievers = 1000;
constexpr int kUnknown = 300'000;

std::string Destination(int n) { return "/mnt/reports/station/day-" + std::to_string(n) + ".txt"; }

class TBloatedStatus {
 public:
  TBloatedStatus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern + "/";
    std::ofstream out(FFolder + TDeliveryStatus::FileName(), std::ios::binary);
    for (int n = 1; n <= kRecievers; ++n) {
      out << "[" << n << "Reciever]\r\nDestination=" << Destination(n)
          << "\r\nLastSuccess=1797162070\r\nLastFailure=1797162040\r\nFailures=0\r\n"
          << "FailureText=Связь не установлена ftp://127.0.0.1:2121\r\n";
      FKept[n] = Destination(n);
    }
    // As the report of the bloated file found them: some 48 bytes each.
    for (int n = kRecievers + 1; n <= kRecievers + kUnknown; ++n) {
      out << "[" << n << "Reciever]\r\nDestination=/r/" << n << ".txt\r\n";
    }
  }
  ~TBloatedStatus() {
    std::error_code error;
    std::filesystem::remove_all(FFolder, error);
  }
  const std::string& Folder() const { return FFolder; }
  const TKeptRecords& Kept() const { return FKept; }
  double FileMiB() const {
    return static_cast<double>(std::filesystem::file_size(FFolder + TDeliveryStatus::FileName())) /
           (1 << 20);
  }

 private:
  std::string FFolder;
  TKeptRecords FKept;
};

// A line "Name:   123 kB" of /proc/self/status, in MiB.
double StatusMiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::stod(line.substr(name.size() + 1)) / 1024;
  }
  return 0;
}

// The peak resident memory starts again from what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct TLoadCost {
  double Seconds = 0;
  double PeakMiB = 0;
};

// One load in a child process of its own, so that neither the heap that an
// earlier load left nor the benchmark's own memory hides the peak.
TLoadCost MeasureLoad(const TBloatedStatus& file, bool told) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ResetPeak();
    const double before = StatusMiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    {
      TDeliveryStatus status(file.Folder());
      if (told) status.KeepOnly(file.Kept());
      benchmark::DoNotOptimize(status.Get(1, Destination(1)));
      if (!told) status.KeepOnly(file.Kept());
      TLoadCost cost;
      cost.Seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cost.PeakMiB = StatusMiB("VmHWM") - before;
      (void)!::write(fds[1], &cost, sizeof cost);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  TLoadCost cost;
  const bool read = ::read(fds[0], &cost, sizeof cost) == sizeof cost;
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  if (!read) throw std::runtime_error("the measuring child said nothing");
  return cost;
}

void BM_StatusLoad(benchmark::State& state) {
  const bool told = state.range(0) != 0;
  const TBloatedStatus file;
  double peak = 0;
  for (auto _ : state) {
    const TLoadCost cost = MeasureLoad(file, told);
    state.SetIterationTime(cost.Seconds);
    peak = std::max(peak, cost.PeakMiB);
  }
  state.counters["file_MiB"] = file.FileMiB();
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_StatusLoad)
    ->ArgName("told")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
