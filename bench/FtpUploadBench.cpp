// Upload of a 200 MB file to a real FTP server on 127.0.0.1 in active mode, by this
// client and by the curl command line tool side by side, with the ratio of their
// throughput.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "net/ftp/FTPClient.h"
#include "support/FtpServerProcess.h"
#include "support/TempDir.h"

namespace {

constexpr std::size_t kFileSize = 200u << 20;

struct TUploadSetup {
  TTempDir Home;
  TTempDir Local;
  std::unique_ptr<TFtpServerProcess> Server;

  TUploadSetup() {
    std::ofstream out(Local.File("FTP.dat"), std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
    for (std::size_t written = 0; written < kFileSize; written += chunk.size()) out << chunk;
    out.close();
    Server =
        std::make_unique<TFtpServerProcess>(Home.Path(), std::vector<std::string>{"zelvar:secret"});
  }
};

TUploadSetup& Setup() {
  static TUploadSetup setup;
  return setup;
}

void UploadWithZelvar(TUploadSetup& setup) {
  TFTPClient client;
  client.Host = "127.0.0.1:" + std::to_string(setup.Server->Port());
  client.UserID = "zelvar";
  client.Password = "secret";
  client.TimeOut = 60000;
  client.Connect();
  client.Upload(setup.Local.File("FTP.dat"), "zelvar.dat");
  client.Disconnect();
}

bool UploadWithCurl(TUploadSetup& setup) {
  const std::string command =
      "curl -s -S -P 127.0.0.1 -T '" + setup.Local.File("FTP.dat") +
      "' ftp://zelvar:secret@127.0.0.1:" + std::to_string(setup.Server->Port()) + "/curl.dat";
  return std::system(command.c_str()) == 0;
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both clients in turn within each iteration, so that a change of the machine's
// load during the run falls on both alike; the time is this client's.
void BM_UploadZelvarVsCurlActive(benchmark::State& state) {
  auto& setup = Setup();
  double zelvar = 0;
  double curl = 0;
  for (auto _ : state) {
    const double own = SecondsOf([&] { UploadWithZelvar(setup); });
    bool curlOk = true;
    curl += SecondsOf([&] { curlOk = UploadWithCurl(setup); });
    if (!curlOk) {
      state.SkipWithError("curl failed");
      break;
    }
    zelvar += own;
    state.SetIterationTime(own);
  }
  const double megabytes = static_cast<double>(state.iterations() * kFileSize) / (1 << 20);
  state.counters["zelvar_MiBps"] = megabytes / zelvar;
  state.counters["curl_MiBps"] = megabytes / curl;
  // Above 1: this client is the faster one.
  state.counters["speed_ratio"] = curl / zelvar;
}

}  // namespace

BENCHMARK(BM_UploadZelvarVsCurlActive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
