#include "support/VsftpdProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/FreePort.h"
#include "support/SpawnProcess.h"

namespace {

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

namespace {

pid_t ParentOf(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
  }
  return 0;
}

// The server and every process it forked: its sessions leave its process
// group, so the group alone does not reach them.
void SignalTree(pid_t root, int signal) {
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (ParentOf(name) == tree[i]) tree.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  for (const pid_t pid : tree) ::kill(pid, signal);
}

}  // namespace

TVsftpdProcess::TVsftpdProcess(TSettings settings) {
  char pattern[] = "/tmp/zelvar-vsftpd-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  FFolder = std::string(pattern) + "/";
  FRoot = FFolder + "root/";
  std::filesystem::create_directories(FRoot);
  std::filesystem::create_directories(FFolder + "empty");
  FPort = FreeLoopbackPort();
  const std::string config = FFolder + "vsftpd.conf";
  {
    std::ofstream out(config);
    // run_as_launching_user: the server needs no system account of its own and
    // does not chroot; the sandboxing options would need privileges that a
    // container may not give. Without it the anonymous user is the account
    // "ftp" that Debian's package makes, shut into the root it may write.
    if (settings.WritableChrootRoot) {
      std::filesystem::permissions(FRoot, std::filesystem::perms::all);
    } else {
      out << "run_as_launching_user=YES\n";
    }
    out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << FPort
        << "\nbackground=NO\nanonymous_enable=YES\n"
           "no_anon_password=YES\nlocal_enable="
        << YesNo(settings.LocalUsers)
        << "\nwrite_enable=YES\nanon_upload_enable=YES\n"
           "anon_other_write_enable=YES\nanon_umask=022\nanon_root="
        << FRoot << "\nsecure_chroot_dir=" << FFolder
        << "empty\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
           "connect_from_port_20=NO\nxferlog_enable=YES\nxferlog_std_format=NO\n"
           "vsftpd_log_file="
        << FFolder << "vsftpd.log\nport_enable=" << YesNo(settings.ActiveMode)
        << "\npasv_enable=" << YesNo(settings.PassiveMode) << "\nanon_max_rate=" << settings.MaxRate
        << "\n";
    if (!settings.TlsCert.empty()) {
      // ssl_ciphers: the default (DES-CBC3-SHA) leaves TLS 1.2 nothing to agree
      // on with an EC key. ssl_tlsv1 is TLS 1.0 only; OpenSSL 3 refuses 1.0
      // and 1.1 anyway. strict_ssl_read_eof: an upload must end with the
      // client's close_notify, as a bare close looks the same as a cut line
      // (this OpenSSL 3 build fails such a read anyway; the option makes it
      // plain). debug_ssl logs each handshake, which DataConnectionTls() reads.
      out << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
             "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_sslv2=NO\nssl_sslv3=NO\n"
             "ssl_tlsv1=NO\nssl_ciphers=HIGH\nssl_request_cert=NO\nstrict_ssl_read_eof=YES\n"
             "debug_ssl=YES\nrsa_cert_file="
          << settings.TlsCert << "\nrsa_private_key_file=" << settings.TlsKey << "\n";
    }
  }
  FPid = SpawnProcess({kProgram, config}, {.OwnGroup = true});
  for (int i = 0; i < 500 && !Accepts(FPort); ++i) {
    if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      throw std::runtime_error("vsftpd did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TVsftpdProcess::CanChroot() { return ::geteuid() == 0; }

TVsftpdProcess::~TVsftpdProcess() {
  if (FPid > 0) {
    SignalTree(FPid, SIGCONT);
    SignalTree(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  std::error_code error;
  std::filesystem::remove_all(FFolder, error);
}

std::string TVsftpdProcess::Log() const {
  std::ifstream in(FFolder + "vsftpd.log");
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void TVsftpdProcess::Freeze() const { SignalTree(FPid, SIGSTOP); }

void TVsftpdProcess::Thaw() const { SignalTree(FPid, SIGCONT); }

std::vector<std::string> TVsftpdProcess::DataConnectionTls() const {
  // The control connection's handshake comes before the log-in; lines after it
  // carry the user in brackets: "[pid 12] [ftp] DEBUG: Client "127.0.0.1",
  // "SSL version: ...".
  static const std::string kMark = "] DEBUG: Client \"";
  static const std::string kText = "\"SSL version: ";
  std::vector<std::string> handshakes;
  std::istringstream log(Log());
  std::string line;
  while (std::getline(log, line)) {
    const auto mark = line.find(kMark);
    if (mark == std::string::npos || line.rfind("] [", mark) == std::string::npos) continue;
    const auto text = line.find(kText, mark);
    if (text == std::string::npos) continue;
    const auto start = text + 1;
    const auto end = line.rfind('"');
    handshakes.push_back(line.substr(start, end > start ? end - start : std::string::npos));
  }
  return handshakes;
}
