// Upload of a 200 MB file to vsftpd on 127.0.0.1, in active and in passive mode, by
// this client and by the curl command line tool in turn, with the median throughput
// of each and the ratio of their median times.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/ftp/FTPClient.h"
#include "support/TempDir.h"
#include "support/VsftpdProcess.h"

extern char** environ;

namespace {

constexpr std::uintmax_t kFileSize = 200u << 20;
// Pairs of uploads (ours, then curl's) in each mode; odd, so the median is one
// measured upload. Single uploads spread by a fifth and more here (the server's
// disk takes part in each), so fewer pairs let the ratio of medians swing widely.
constexpr int kPairs = 15;
constexpr const char* kCurl = "/usr/bin/curl";

struct TUploadSetup {
  TTempDir Local;
  TVsftpdProcess Server;

  TUploadSetup() {
    std::ofstream out(Local.File("FTP.dat"), std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
    for (std::uintmax_t written = 0; written < kFileSize; written += chunk.size()) out << chunk;
    out.close();
    if (!out) throw std::runtime_error("cannot write the file to upload");
  }
};

TUploadSetup& Setup() {
  static TUploadSetup setup;
  return setup;
}

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// The whole session, as a delivery makes it: log-in, upload to the temporary
// name and the rename, QUIT.
double UploadWithZelvar(const TUploadSetup& setup, bool passive, const std::string& remoteName) {
  TFTPClient client;
  client.Host = setup.Server.Host();
  client.UserID = "anonymous";
  client.Password = "zelvar@";
  client.TimeOut = 60000;
  client.Passive = passive;
  client.TempName = true;
  const auto start = TClock::now();
  client.Connect();
  client.Upload(setup.Local.File("FTP.dat"), remoteName);
  client.Disconnect();
  return SecondsSince(start);
}

// From the start of curl to its exit. Spawned directly and waited for with a
// blocking wait, so neither a shell nor a polling step adds to its time.
double UploadWithCurl(const TUploadSetup& setup, bool passive, const std::string& remoteName) {
  const std::string local = setup.Local.File("FTP.dat");
  const std::string url = "ftp://anonymous:zelvar%40@" + setup.Server.Host() + "/" + remoteName;
  // Passive: curl's default, EPSV and PASV only if EPSV is refused, the same
  // order as ours; vsftpd takes EPSV, so --disable-epsv is not needed.
  std::vector<std::string> args{kCurl, "-s", "-S"};
  if (!passive) args.insert(args.end(), {"-P", "127.0.0.1"});
  args.insert(args.end(), {"-T", local, url});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = TClock::now();
  pid_t pid = -1;
  const int spawnError = ::posix_spawn(&pid, kCurl, nullptr, nullptr, argv.data(), environ);
  if (spawnError != 0) {
    throw std::runtime_error("cannot start curl: errno " + std::to_string(spawnError));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid for curl failed");
  }
  const double seconds = SecondsSince(start);
  if (!WIFEXITED(status)) throw std::runtime_error("curl was killed");
  if (WEXITSTATUS(status) != 0) {
    throw std::runtime_error("curl exited with " + std::to_string(WEXITSTATUS(status)));
  }
  return seconds;
}

// A short or missing file would make a broken upload look fast; the stored file
// is then removed so that the runs do not fill the disk.
void CheckAndRemove(const TUploadSetup& setup, const std::string& remoteName) {
  const std::string stored = setup.Server.Root() + remoteName;
  std::error_code error;
  const auto size = std::filesystem::file_size(stored, error);
  if (error) throw std::runtime_error(remoteName + " is not on the server");
  if (size != kFileSize) {
    throw std::runtime_error(remoteName + " has " + std::to_string(size) + " bytes, not " +
                             std::to_string(kFileSize));
  }
  if (std::filesystem::exists(stored + ".part")) {
    throw std::runtime_error(remoteName + ".part was left on the server");
  }
  std::filesystem::remove(stored);
  // The disk writes the server's close started would otherwise fall into the
  // time of the next upload, whichever client it is.
  ::sync();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Ours, curl's, ours, curl's...: a change of the machine's load during the run
// falls on both alike. The benchmark's own time is ours.
void BM_UploadZelvarVsCurl(benchmark::State& state, bool passive) {
  std::vector<double> zelvar;
  std::vector<double> curl;
  try {
    auto& setup = Setup();
    for (auto _ : state) {
      const double own = UploadWithZelvar(setup, passive, "zelvar.dat");
      CheckAndRemove(setup, "zelvar.dat");
      const double theirs = UploadWithCurl(setup, passive, "curl.dat");
      CheckAndRemove(setup, "curl.dat");
      zelvar.push_back(own);
      curl.push_back(theirs);
      state.SetIterationTime(own);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const double mebibytes = static_cast<double>(kFileSize) / (1 << 20);
  const double zelvarMedian = Median(zelvar);
  const double curlMedian = Median(curl);
  state.counters["zelvar_MiBps_median"] = mebibytes / zelvarMedian;
  state.counters["curl_MiBps_median"] = mebibytes / curlMedian;
  // Above 1: this client is the faster one.
  state.counters["speed_ratio"] = curlMedian / zelvarMedian;
}

}  // namespace

BENCHMARK_CAPTURE(BM_UploadZelvarVsCurl, active, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);
BENCHMARK_CAPTURE(BM_UploadZelvarVsCurl, passive, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);
