#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FtpServerProcess.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

// A station as an operator sets it up: a program folder with its settings
// files and an old log, three receivers (a text file copied to a folder every
// second, a СДКУ file copied every two seconds, a text file uploaded by FTP
// every second), the data server on a private bus, a real FTP server, and the
// real program running offscreen with the automatic start of transfer.
// With the daily report, a fourth receiver uploads a file by FTP every 30
// seconds, and failed deliveries are tried again after 5 s, doubling up to 20.
class TStation {
 public:
  explicit TStation(bool dailyReport = false);
  ~TStation();

  // Starts one more copy of the program on the same folder.
  std::unique_ptr<TChildProcess> StartProgram() const;
  TChildProcess& Program() { return *FProgram; }

  void StopFtpServer() { FFtp.reset(); }
  void StartFtpServer();

  // The destination folders and files of the three receivers.
  std::string TextFolder() const { return FDest.File("Отчёты/"); }
  std::string TextFile() const { return TextFolder() + "сутки.txt"; }
  std::string SdkuFolder() const { return FDest.File("СДКУ/"); }
  std::string SdkuFile() const { return SdkuFolder() + "line1.dat"; }
  std::string FtpFile() const { return FFtpHome.File("report.txt"); }
  std::string DailyFile() const { return FFtpHome.File("daily.txt"); }
  std::string FtpHost() const { return "127.0.0.1:" + std::to_string(FFtpPort); }
  std::string Staged(int n, const std::string& name) const;

  // The program folder's files.
  std::string Home(const std::string& name) const { return FHome.File(name); }
  std::string ZelvarIni() const;
  // Sections and their keys and values of Zelvar.ini as written at the start.
  static std::map<std::string, std::map<std::string, std::string>> IniSections(
      const std::string& cp1251Text);
  // The log lines written before this run, UTF-8.
  static const std::vector<std::string>& OldLogLines();

  TPrivateBus& Bus() { return *FBus; }

 private:
  void LayOutProgramFolder(bool dailyReport) const;

  TTempDir FHome;
  TTempDir FDest;
  TTempDir FFtpHome;
  TTempDir FEtc;
  std::unique_ptr<TPrivateBus> FBus;
  std::unique_ptr<TFtpServerProcess> FFtp;
  int FFtpPort = 0;
  std::unique_ptr<TChildProcess> FProgram;
};

// Reads a whole file; empty when it is missing.
std::string ReadFile(const std::string& path);

// One line of Log.txt split into its prefix ("* ", "! " or "  ") and its
// text after the date and time; Prefix is empty for a line of another shape.
struct TLogLine {
  std::string Prefix;
  std::string Text;
};
std::vector<TLogLine> ParseLog(const std::vector<std::string>& lines);
