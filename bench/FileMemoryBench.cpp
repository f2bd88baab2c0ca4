// Peak memory of reading settings and state files far larger than any real
// one, close to the 64 MB read limit: millions of blank lines or section
// headers. Each read runs in a child process (fork), whose peak resident size
// (getrusage's ru_maxrss) is taken over what it held before the read; the
// counters give it in MB and as a multiple of the file's size.
//
// build/bench/zelvar_bench --benchmark_filter=FileMemory

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "app/StatusReport.h"
#include "app/ZelvarForm.h"
#include "config/IniCtrl.h"
#include "data/ManualParams.h"
#include "support/NoStationServices.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace {

constexpr std::size_t kMB = 1u << 20;

// A settings file of one receiver, delivering by copy every minute.
const char* const kOneReciever =
    "[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=1\r\nPathName=/tmp/\r\n"
    "FileName=day.txt\r\nInterval=0:01:00\r\n";

enum class ERead {
  Status,  // zelvar --status: Zelvar.ini and Status.ini
  Start,   // the program's start: every settings file, Status.ini, Log.txt
  Write,   // one key written into Zelvar.ini, as the close writes the options
  Params,  // the manual parameters from Params.ini
};

struct TCase {
  const char* Name;
  const char* File;  // the large one; the others are as a station has them
  std::string Line;  // repeated to fill it
  std::size_t Size;
  ERead Read;
};

const TCase kCases[] = {
    {"ZelvarIni63MBOfBlankLines/status", "Zelvar.ini", "\n", 63 * kMB, ERead::Status},
    {"ZelvarIni63MBOfBlankLines/start", "Zelvar.ini", "\n", 63 * kMB, ERead::Start},
    {"ZelvarIni63MBOfBlankLines/write", "Zelvar.ini", "\n", 63 * kMB, ERead::Write},
    {"ZelvarIni60MBOfSectionHeaders/status", "Zelvar.ini", "[a]\n", 60 * kMB, ERead::Status},
    {"ZelvarIni60MBOfSectionHeaders/start", "Zelvar.ini", "[a]\n", 60 * kMB, ERead::Start},
    {"ParamsIni63MBOfBlankLines/load", "Params.ini", "\n", 63 * kMB, ERead::Params},
    {"StatusIni15MBOfBlankLines/status", "Status.ini", "\n", 15 * kMB, ERead::Status},
};

void Read(ERead read, const std::string& folder) {
  switch (read) {
    case ERead::Status: {
      std::FILE* out = std::fopen("/dev/null", "w");
      PrintStatusReport(folder, std::time(nullptr), out);
      std::fclose(out);
      break;
    }
    case ERead::Start: {
      const TNoStationServices isolation;
      TTestDispatcher dispatcher;
      TScriptedMessages messages;
      TZelvarForm form(dispatcher, messages, folder);
      form.FormCreate();
      // The child ends without the close: its work is measured.
      break;
    }
    case ERead::Write: {
      TIniCtrl ini(folder, "zelvar");
      ini.WriteString("Window", "Left", "100");
      break;
    }
    case ERead::Params: {
      TIniCtrl ini(folder, "zelvar");
      TManualParams params;
      params.LoadParams(ini, [](const std::string&) {});
      break;
    }
  }
}

long MaxResidentKB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct TMeasure {
  double PeakMB = -1;
  double Seconds = 0;
};

// Runs work in a child process: how much its peak resident size grew, and
// how long the work took.
TMeasure InChild(const std::function<void()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // What the parent freed and still holds is given back, and the peak
    // starts from what the child holds now.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = MaxResidentKB();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const TMeasure measure{static_cast<double>(MaxResidentKB() - before) / 1024, took.count()};
    const bool sent = ::write(pipeFds[1], &measure, sizeof measure) == sizeof measure;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeFds[1]);
  TMeasure measure;
  if (::read(pipeFds[0], &measure, sizeof measure) != sizeof measure) measure = {};
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return measure;
}

void BM_FileMemory(benchmark::State& state, const TCase& c) {
  TTempDir dir;
  dir.Write("Zelvar.ini", kOneReciever);
  {
    std::ofstream out(dir.File(c.File), std::ios::binary);
    const std::string block = [&] {
      std::string lines;
      while (lines.size() + c.Line.size() <= kMB) lines += c.Line;
      return lines;
    }();
    for (std::size_t written = 0; written < c.Size; written += block.size()) {
      out.write(block.data(),
                static_cast<std::streamsize>(std::min(block.size(), c.Size - written)));
    }
  }
  TMeasure measure;
  for (auto _ : state) {
    measure = InChild([&] { Read(c.Read, dir.Path()); });
    state.SetIterationTime(measure.Seconds);
  }
  const double fileMB = static_cast<double>(c.Size) / kMB;
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = measure.PeakMB;
  state.counters["peak_per_file"] = measure.PeakMB / fileMB;
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const TCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_FileMemory/") + c.Name).c_str(), BM_FileMemory, c)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
