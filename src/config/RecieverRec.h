#pragma once

#include <chrono>
#include <string>

// Where and how one receiver's data goes.
struct TRecieverSet {
  std::string EntryName;       // dial-up phonebook entry; empty = no dialling
  std::string PathName;        // destination folder, ending with the separator
  std::string FileName;        // destination file name; empty = never transferred
  std::string SourcePathName;  // folder of a file sent instead of generated data
  std::string SourceFileName;
  std::chrono::seconds Interval{0};  // time between transfers, under a day
  std::string DataType = "0";        // "0" the metering system, "N" line N, or "1;2" a list
  int DataRazdel = 0;                // data section: 0 current ... 5 monthly
  int DataPage = 0;                  // record number; -1 all records
  int DataParam = 0;                 // 0 ... 10; -1 all parameters
  int DataFileType = 0;              // 0 text, 1 СДКУ, 2 and above the catalogue types
};

struct TFTPSet {
  std::string Host{};  // name or address, optionally ":port"; no "ftp://"
  std::string User{};
  std::string Pswd{};  // kept and stored as plain text, as the station's files have it
  // Passive mode (EPSV/PASV) instead of active (PORT): for servers behind NAT
  // or with active mode off.
  bool Passive = false;
  // Upload to a temporary name and rename it to the final one once the server
  // has confirmed the file, so a failed upload never replaces a good file.
  bool TempName = true;
  // 0: plain FTP; 1: explicit TLS (AUTH TLS, then PBSZ 0 and PROT P), never
  // falling back to plain text.
  int Security = 0;
  // How the server's certificate is trusted over TLS: a pinned SHA-256
  // fingerprint when set; else a CA file of the program folder when set; else
  // the system's CA store. The host name is checked but for a pinned one.
  std::string CAFile{};
  std::string Fingerprint{};
};

// The settings of one receiver.
struct TRecieverRec {
  bool SendEnabled = false;
  TRecieverSet Transfer;
  bool FTPEnabled = false;
  TFTPSet FTP;
  bool HndEnabled = false;  // the manual parameters go along
  int ParamType = 4;        // storage type of values: 0 INT1 ... 4 DBL8
};
