#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The real FTP server of the tests (pyftpdlib under /usr/bin/python3) on 127.0.0.1,
// serving home to the given users ("name:password", UTF-8), on the given port or,
// with 0, on one the system picks. Started by the constructor, stopped by the
// destructor.
class TFtpServerProcess {
 public:
  TFtpServerProcess(const std::string& home, const std::vector<std::string>& users, int port = 0);
  ~TFtpServerProcess();
  TFtpServerProcess(const TFtpServerProcess&) = delete;
  TFtpServerProcess& operator=(const TFtpServerProcess&) = delete;

  int Port() const { return FPort; }

 private:
  pid_t FPid = -1;
  int FPort = 0;
};
