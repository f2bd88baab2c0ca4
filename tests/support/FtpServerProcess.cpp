#include "support/FtpServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/SpawnProcess.h"
#include "support/WaitUntil.h"

namespace {

// The server needs a moment to import its modules; this only guards against a
// server that never starts.
constexpr int kStartLimitMs = 30000;

// Not __FILE__: a compiler cache or a prefix map may make that relative.
std::string ScriptPath() { return TESTS_SOURCE_DIR "/support/ftp_server.py"; }

}  // namespace

TFtpServerProcess::TFtpServerProcess(const std::string& home, const std::vector<std::string>& users,
                                     int port, const TTls& tls, const std::string& address,
                                     const std::vector<std::string>& readers, bool keepFiles) {
  std::vector<std::string> arguments = {
      "/usr/bin/python3", ScriptPath(),         "--home",    home,
      "--port",           std::to_string(port), "--address", address};
  for (const auto& user : users) {
    arguments.push_back("--user");
    arguments.push_back(user);
  }
  for (const auto& reader : readers) {
    arguments.push_back("--reader");
    arguments.push_back(reader);
  }
  if (!tls.Cert.empty()) {
    arguments.insert(arguments.end(), {"--tls-cert", tls.Cert, "--tls-key", tls.Key});
  }
  if (keepFiles) arguments.push_back("--keep-files");
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  try {
    FPid = SpawnProcess(arguments, {.Dups = {{.ChildFd = STDOUT_FILENO, .From = out[1]}}});
  } catch (...) {
    ::close(out[0]);
    ::close(out[1]);
    throw;
  }
  ::close(out[1]);
  std::string line;
  pollfd entry{out[0], POLLIN, 0};
  char c = 0;
  while (::poll(&entry, 1, kStartLimitMs) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  ::close(out[0]);
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    throw std::runtime_error("the FTP server did not start: \"" + line + "\"");
  }
  FPort = std::stoi(line);
}

TFtpServerProcess::~TFtpServerProcess() {
  // The server's SIGTERM handler closes its sessions first; one caught in the
  // middle of a reply it holds back (a refused log-in's delay) has been seen
  // never to end, so after a bound it is killed.
  ::kill(FPid, SIGTERM);
  const auto stopped = [this] { return ::waitpid(FPid, nullptr, WNOHANG) == FPid; };
  if (!WaitUntil(stopped, std::chrono::seconds(10))) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}
