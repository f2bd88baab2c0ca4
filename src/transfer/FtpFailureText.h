#pragma once

#include <string>

#include "net/ftp/FTPClient.h"

// The reason of a failed FTP log-in or upload as the station's log gives it:
// the server's reply, cleaned, after a word in Russian where its code (at the
// step it answered) tells an operator more than the server's own text, e.g.
// "неверный пароль: 530 Login incorrect."; the station's own words where the
// server gave none ("время ожидания истекло"); empty where nothing is known.
// A cancel during the program's close is named as such.
std::string FtpFailureText(TFtpStep step, TFtpFault fault, const std::string& reason, bool closing);

inline std::string FtpFailureText(const TFTPClient& client, bool closing) {
  return FtpFailureText(client.FailedStep(), client.FailureFault(), client.FailureReason(),
                        closing);
}
