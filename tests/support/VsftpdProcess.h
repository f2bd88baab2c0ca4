#pragma once

#include <sys/types.h>

#include <string>

// The real vsftpd of the tests (Debian package vsftpd), in the foreground on
// 127.0.0.1 with a configuration of its own: anonymous log-in ("anonymous", any
// password) into Root(), where uploads, renames and deletes are allowed. Started
// by the constructor, stopped with every process it forked by the destructor.
class TVsftpdProcess {
 public:
  struct TSettings {
    bool ActiveMode = true;   // port_enable
    bool PassiveMode = true;  // pasv_enable
    long MaxRate = 0;         // bytes a second per transfer; 0 = no limit
  };

  explicit TVsftpdProcess(TSettings settings);
  TVsftpdProcess() : TVsftpdProcess(TSettings{}) {}
  ~TVsftpdProcess();
  TVsftpdProcess(const TVsftpdProcess&) = delete;
  TVsftpdProcess& operator=(const TVsftpdProcess&) = delete;

  static constexpr const char* kProgram = "/usr/sbin/vsftpd";

  int Port() const { return FPort; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }
  // The folder the anonymous user sees as "/", with a trailing "/".
  const std::string& Root() const { return FRoot; }
  // What the server logged: "OK UPLOAD", "FAIL UPLOAD" lines among others.
  std::string Log() const;
  // Stops and resumes the server and its sessions, as a hung host would.
  void Freeze() const;
  void Thaw() const;

 private:
  std::string FFolder;
  std::string FRoot;
  int FPort = 0;
  pid_t FPid = -1;
};
