#pragma once

#include <string>

#include "config/RecieverRec.h"

// One delivery order, as queued by the timer cycle and taken by the worker.
struct TJob {
  std::string Entry;       // dial-up phonebook entry; empty = no dialling
  std::string N;           // receiver number, decimal
  std::string SourcePath;  // empty unless both source parts are set
  std::string SourceFile;
  std::string DestPath;
  std::string DestFile;
  std::string FtpFlag;  // "0" copy, anything else upload
  std::string Host;
  std::string User;
  std::string Pswd;
  bool Passive = false;
  bool TempName = true;
  int Security = 0;
  std::string CAFile{};
  std::string Fingerprint{};
};

// Fifteen fields joined by "&": entry, N, source path, source file, destination
// path, destination file, FTP flag, host, user, password, passive ("1"),
// temporary name ("0" = off), security ("1" = TLS), CA file and fingerprint; a
// line without the last five gives plain FTP in active mode with the temporary
// name. The source fields
// are a single blank unless both are set. A value may itself hold "&" (a
// password, a folder name): inside a field "%" and "&" are written as "%25"
// and "%26", so every value comes back exactly as it was set.
std::string MakeJobLine(const TRecieverRec& rec, int n);

TJob ParseJobLine(const std::string& line);
