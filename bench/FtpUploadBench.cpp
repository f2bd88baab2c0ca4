// Upload of a 200 MB file to vsftpd on 127.0.0.1, in active and in passive mode and
// over explicit TLS in passive mode, by this client and by the curl command line
// tool in turn, with the median throughput of each and the ratio of their median
// times. Then deliveries of a 10 KB file by this client, plain and over TLS in
// turn, to the same servers: the deliveries a second of each and the ratio of
// their median times.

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
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"

extern char** environ;

namespace {

constexpr std::uintmax_t kFileSize = 200u << 20;
// Pairs of uploads (ours, then curl's) in each mode; odd, so the median is one
// measured upload. Single uploads spread by a fifth and more here (the server's
// disk takes part in each), so fewer pairs let the ratio of medians swing widely.
constexpr int kPairs = 15;
constexpr const char* kCurl = "/usr/bin/curl";

// The file to upload, written once for every mode.
struct TLocalFile {
  TTempDir Folder;
  std::string Path = Folder.File("FTP.dat");

  TLocalFile() {
    std::ofstream out(Path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
    for (std::uintmax_t written = 0; written < kFileSize; written += chunk.size()) out << chunk;
    out.close();
    if (!out) throw std::runtime_error("cannot write the file to upload");
  }
};

const std::string& LocalFile() {
  static TLocalFile file;
  return file.Path;
}

TVsftpdProcess::TSettings ServerSettings(bool tls) {
  if (!tls) return {};
  const auto& certificates = TTestCertificates::Shared();
  return {.TlsCert = certificates.Cert(TTestCertificates::TKind::Good),
          .TlsKey = certificates.Key(TTestCertificates::TKind::Good)};
}

struct TUploadSetup {
  std::string Local;
  TVsftpdProcess Server;
  // The CA that vouches for the server's certificate (for 127.0.0.1); empty
  // for plain FTP.
  std::string CAFile;

  explicit TUploadSetup(bool tls)
      : Local(LocalFile()),
        Server(ServerSettings(tls)),
        CAFile(tls ? TTestCertificates::Shared().CaCert() : std::string()) {}
};

// A server of its own for each kind, started on first use.
TUploadSetup& Setup(bool tls) {
  if (tls) {
    static TUploadSetup secure(true);
    return secure;
  }
  static TUploadSetup plain(false);
  return plain;
}

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// The whole session, as a delivery makes it: log-in, upload to the temporary
// name and the rename, QUIT.
double UploadWithZelvar(const TUploadSetup& setup, bool passive, const std::string& remoteName,
                        const std::string& local) {
  TFTPClient client;
  client.Host = setup.Server.Host();
  client.UserID = "anonymous";
  client.Password = "zelvar@";
  client.TimeOut = 60000;
  client.Passive = passive;
  client.TempName = true;
  client.Tls = !setup.CAFile.empty();
  client.TlsCAFile = setup.CAFile;
  const auto start = TClock::now();
  client.Connect();
  client.Upload(local, remoteName);
  client.Disconnect();
  return SecondsSince(start);
}

// From the start of curl to its exit. Spawned directly and waited for with a
// blocking wait, so neither a shell nor a polling step adds to its time.
double UploadWithCurl(const TUploadSetup& setup, bool passive, const std::string& remoteName) {
  const std::string url = "ftp://anonymous:zelvar%40@" + setup.Server.Host() + "/" + remoteName;
  // Passive: curl's default, EPSV and PASV only if EPSV is refused, the same
  // order as ours; vsftpd takes EPSV, so --disable-epsv is not needed.
  std::vector<std::string> args{kCurl, "-s", "-S"};
  if (!passive) args.insert(args.end(), {"-P", "127.0.0.1"});
  // Explicit TLS as ours: AUTH TLS, then PBSZ 0 and PROT P, with no fall-back
  // to plain text. No cipher options: curl and this client use the same OpenSSL
  // with its default suites, so the server picks the same for both; the run
  // checks that and names it in the label.
  if (!setup.CAFile.empty()) args.insert(args.end(), {"--ssl-reqd", "--cacert", setup.CAFile});
  args.insert(args.end(), {"-T", setup.Local, url});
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

// What the data connection of the upload just made agreed on, e.g. "TLSv1.3
// TLS_AES_256_GCM_SHA384", from the server's own line on it. seen: the
// handshakes the server had logged before that upload.
std::string UploadTls(const TUploadSetup& setup, std::size_t& seen) {
  const auto handshakes = setup.Server.DataConnectionTls();
  if (handshakes.size() != seen + 1) {
    throw std::runtime_error("the server logged " + std::to_string(handshakes.size() - seen) +
                             " data connection handshakes for one upload");
  }
  seen = handshakes.size();
  static const std::string kVersion = "SSL version: ";
  static const std::string kCipher = ", SSL cipher: ";
  const std::string& line = handshakes.back();
  const auto cipher = line.find(kCipher);
  if (line.rfind(kVersion, 0) != 0 || cipher == std::string::npos) {
    throw std::runtime_error("unexpected handshake line: " + line);
  }
  const auto cipherStart = cipher + kCipher.size();
  return line.substr(kVersion.size(), cipher - kVersion.size()) + " " +
         line.substr(cipherStart, line.find(',', cipherStart) - cipherStart);
}

// The clients are compared only on the same TLS version and cipher: the
// cipher alone can make one of them look faster.
void KeepTls(std::string& agreed, const std::string& now, const char* client) {
  if (agreed.empty()) agreed = now;
  if (now != agreed) {
    throw std::runtime_error(std::string(client) + " changed TLS from " + agreed + " to " + now);
  }
}

// Ours, curl's, ours, curl's...: a change of the machine's load during the run
// falls on both alike. The benchmark's own time is ours.
void BM_UploadZelvarVsCurl(benchmark::State& state, bool passive, bool tls) {
  std::vector<double> zelvar;
  std::vector<double> curl;
  std::string zelvarTls;
  std::string curlTls;
  try {
    auto& setup = Setup(tls);
    std::size_t handshakes = tls ? setup.Server.DataConnectionTls().size() : 0;
    for (auto _ : state) {
      const double own = UploadWithZelvar(setup, passive, "zelvar.dat", setup.Local);
      if (tls) KeepTls(zelvarTls, UploadTls(setup, handshakes), "this client");
      CheckAndRemove(setup, "zelvar.dat");
      const double theirs = UploadWithCurl(setup, passive, "curl.dat");
      if (tls) KeepTls(curlTls, UploadTls(setup, handshakes), "curl");
      CheckAndRemove(setup, "curl.dat");
      zelvar.push_back(own);
      curl.push_back(theirs);
      state.SetIterationTime(own);
    }
    if (zelvarTls != curlTls) {
      throw std::runtime_error("TLS differs: this client " + zelvarTls + ", curl " + curlTls);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (tls) state.SetLabel(zelvarTls);
  const double mebibytes = static_cast<double>(kFileSize) / (1 << 20);
  const double zelvarMedian = Median(zelvar);
  const double curlMedian = Median(curl);
  state.counters["zelvar_MiBps_median"] = mebibytes / zelvarMedian;
  state.counters["curl_MiBps_median"] = mebibytes / curlMedian;
  // Above 1: this client is the faster one.
  state.counters["speed_ratio"] = curlMedian / zelvarMedian;
}

constexpr std::size_t kSmallFileSize = 10u << 10;
// Deliveries of each kind; the median of many, as a single one takes a few
// milliseconds and the machine's other work falls on some of them.
constexpr int kSmallFileRounds = 201;

const std::string& SmallLocalFile() {
  static TTempDir folder;
  static const std::string path = [] {
    const std::string file = folder.File("FTP.dat");
    std::ofstream out(file, std::ios::binary);
    out << std::string(kSmallFileSize, 's');
    out.close();
    if (!out) throw std::runtime_error("cannot write the file to upload");
    return file;
  }();
  return path;
}

double DeliverSmallFile(const TUploadSetup& setup) {
  const double seconds = UploadWithZelvar(setup, true, "small.dat", SmallLocalFile());
  std::error_code error;
  const auto size = std::filesystem::file_size(setup.Server.Root() + "small.dat", error);
  if (error || size != kSmallFileSize) throw std::runtime_error("small.dat is not on the server");
  std::filesystem::remove(setup.Server.Root() + "small.dat");
  return seconds;
}

// Plain, TLS, plain, TLS...: many stations send a small file every second or
// so, and the TLS of each adds its handshakes and its close. The benchmark's
// own time is that of the TLS deliveries.
void BM_SmallFilePlainVsTls(benchmark::State& state) {
  std::vector<double> plain;
  std::vector<double> tls;
  try {
    auto& plainSetup = Setup(false);
    auto& tlsSetup = Setup(true);
    for (auto _ : state) {
      plain.push_back(DeliverSmallFile(plainSetup));
      tls.push_back(DeliverSmallFile(tlsSetup));
      state.SetIterationTime(tls.back());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const double plainMedian = Median(plain);
  const double tlsMedian = Median(tls);
  state.counters["plain_per_s_median"] = 1 / plainMedian;
  state.counters["tls_per_s_median"] = 1 / tlsMedian;
  // The time of a TLS delivery in plain ones.
  state.counters["tls_to_plain"] = tlsMedian / plainMedian;
}

}  // namespace

BENCHMARK(BM_SmallFilePlainVsTls)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kSmallFileRounds);
BENCHMARK_CAPTURE(BM_UploadZelvarVsCurl, active, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);
BENCHMARK_CAPTURE(BM_UploadZelvarVsCurl, passive, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);
// FTPS in passive mode only: Debian 12's curl (7.88.1) cannot upload over FTPS in
// active mode (it starts no TLS on the data connection the server opens, whose
// handshake then fails), so an active upload has nothing to be compared with.
// Its time here includes a pause of about 0.2 s that it makes in most uploads
// between the server's EPSV reply and its connect of the data connection (not
// over plain FTP), so the data transfer alone differs less than the ratio does.
BENCHMARK_CAPTURE(BM_UploadZelvarVsCurl, ftps_passive, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);
