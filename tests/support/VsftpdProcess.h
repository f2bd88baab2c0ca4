#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The real vsftpd of the tests (Debian package vsftpd), in the foreground on
// 127.0.0.1 with a configuration of its own: anonymous log-in ("anonymous", any
// password) into Root(), where uploads, renames and deletes are allowed. Started
// by the constructor, stopped with every process it forked by the destructor.
// Debian's vsftpd 3.0.3 knows no ssl_tlsv1_1/ssl_tlsv1_2 (it exits at once on
// an option it does not know): TLS 1.2 and 1.3 are on whenever TLS is.
class TVsftpdProcess {
 public:
  struct TSettings {
    bool ActiveMode = true;   // port_enable
    bool PassiveMode = true;  // pasv_enable
    long MaxRate = 0;         // bytes a second per transfer; 0 = no limit
    // local_enable: a user other than the anonymous one is asked for a
    // password, checked against the system's accounts, so any password of a
    // name without an account gets "530 Login incorrect.". Off: such a name
    // gets "530 This FTP server is anonymous only." at once.
    bool LocalUsers = false;
    // FTPS (explicit TLS): the server's certificate and its key, PEM files.
    // Empty: plain FTP. Set: AUTH TLS before USER and PROT P before any data
    // connection are required, and each data connection must resume the
    // control connection's TLS session. TLS 1.2 and 1.3 are offered.
    std::string TlsCert = {};
    std::string TlsKey = {};
    // The anonymous user is shut into Root() (chroot), which everyone may
    // write: vsftpd refuses that and answers USER with "500 OOPS: vsftpd:
    // refusing to run with writable root inside chroot()" (over TLS in plain
    // text, after the handshake). Only root can start it so (CanChroot).
    bool WritableChrootRoot = false;
  };

  explicit TVsftpdProcess(TSettings settings);
  TVsftpdProcess() : TVsftpdProcess(TSettings{}) {}
  ~TVsftpdProcess();
  TVsftpdProcess(const TVsftpdProcess&) = delete;
  TVsftpdProcess& operator=(const TVsftpdProcess&) = delete;

  static constexpr const char* kProgram = "/usr/sbin/vsftpd";
  // Whether this process may start vsftpd with a chroot of its own.
  static bool CanChroot();

  int Port() const { return FPort; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }
  // The folder the anonymous user sees as "/", with a trailing "/".
  const std::string& Root() const { return FRoot; }
  // What the server logged: "OK UPLOAD", "FAIL UPLOAD" lines among others.
  std::string Log() const;
  // With TLS: what the server logged of each data connection's completed
  // handshake, in order, e.g. "SSL version: TLSv1.3, SSL cipher:
  // TLS_AES_256_GCM_SHA384, reused, no cert". ", reused," says that it resumed
  // the control connection's session; one with ", not reused," is then refused
  // (the log adds "No SSL session reuse on data channel.", the client gets 522).
  // A failed handshake is not listed (the log has "SSL_accept failed: ...").
  std::vector<std::string> DataConnectionTls() const;
  // Stops and resumes the server and its sessions, as a hung host would.
  void Freeze() const;
  void Thaw() const;

 private:
  std::string FFolder;
  std::string FRoot;
  int FPort = 0;
  pid_t FPid = -1;
};
