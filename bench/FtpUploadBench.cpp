// Upload of a 200 MB file to a real FTP server on 127.0.0.1 in active mode, by this
// client and by the curl command line tool, for comparison of their throughput.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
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

void BM_UploadZelvarActive(benchmark::State& state) {
  auto& setup = Setup();
  for (auto _ : state) {
    TFTPClient client;
    client.Host = "127.0.0.1:" + std::to_string(setup.Server->Port());
    client.UserID = "zelvar";
    client.Password = "secret";
    client.TimeOut = 60000;
    client.Connect();
    client.Upload(setup.Local.File("FTP.dat"), "zelvar.dat");
    client.Disconnect();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_UploadCurlActive(benchmark::State& state) {
  auto& setup = Setup();
  const std::string command =
      "curl -s -S -P 127.0.0.1 -T '" + setup.Local.File("FTP.dat") +
      "' ftp://zelvar:secret@127.0.0.1:" + std::to_string(setup.Server->Port()) + "/curl.dat";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

}  // namespace

BENCHMARK(BM_UploadZelvarActive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UploadCurlActive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
