#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The real FTP server of the tests (pyftpdlib under /usr/bin/python3) on 127.0.0.1
// or the given loopback address ("::1"), serving home to the given users
// ("name:password", UTF-8), and to readers who may list and read but not write,
// on the given port or, with 0, on one the system picks. Started by the
// constructor, stopped by the destructor.
class TFtpServerProcess {
 public:
  // FTPS (explicit TLS) with this certificate and key, PEM files: AUTH TLS
  // before USER and PROT P before any data connection are then required.
  // Empty: plain FTP.
  struct TTls {
    std::string Cert;
    std::string Key;
  };

  // With keepFiles the server stores over no existing file ("553 Could not
  // create file."), as servers that protect uploads do; deleting one is allowed.
  TFtpServerProcess(const std::string& home, const std::vector<std::string>& users, int port = 0,
                    const TTls& tls = {}, const std::string& address = "127.0.0.1",
                    const std::vector<std::string>& readers = {}, bool keepFiles = false);
  ~TFtpServerProcess();
  TFtpServerProcess(const TFtpServerProcess&) = delete;
  TFtpServerProcess& operator=(const TFtpServerProcess&) = delete;

  int Port() const { return FPort; }

 private:
  pid_t FPid = -1;
  int FPort = 0;
};
