/*
 * Sets up and tears down the end-to-end station. The constructor starts the private bus with the
 * simulated data server and then the FTP server. It writes the program folder's cp1251, CR LF
 * settings files and an old log, sets the environment, and only then starts the program, which
 * inherits that environment. The destructor stops the program before removing the environment
 * entries. The free helpers read files, split INI text into sections, and split log lines into
 * prefix and text.
 */
#include "e2e/Station.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/Cp1251.h"

namespace {

// In user:password form; the same names go into the FTPUser and FTPP settings of the receivers.
const char* const kFtpUser = "станция:пароль";

// Lines joined as a station's files have them: cp1251, CR LF.
std::string StationText(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last one included, ends in CR LF; the joined text is converted to cp1251 in
  // one call.
  for (const auto& line : lines) text += line + "\r\n";
  return Utf8ToCp1251(text);
}

void WriteFile(const std::string& path, const std::string& content) {
  // The temporary stream flushes and closes at the end of the statement; a failure to open goes
  // unreported.
  std::ofstream(path, std::ios::binary) << content;
}

std::string Trim(const std::string& text) {
  // Only spaces, tabs and CR are cut, so a line read by getline from a CR LF file loses its CR: "
  // a=b\r" becomes "a=b", and an all-blank line becomes empty.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string ReadFile(const std::string& path) {
  // For a missing file the unopened buffer yields nothing, so the result is an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const std::vector<std::string>& TStation::OldLogLines() {
  // Built once, in UTF-8; LayOutProgramFolder writes these lines to Log.txt in cp1251, so a run's
  // log can be checked to begin with them unchanged.
  static const std::vector<std::string> lines{
      "* 01.02.2024 8:00:00 Начало работы.", "  01.02.2024 8:00:01 Передано: report.txt",
      "! 01.02.2024 8:00:02 Связь не установлена ftp://10.0.0.1",
      "* 01.02.2024 9:00:00 Завершение работы."};
  return lines;
}

TStation::TStation(bool dailyReport) {
  FBus = std::make_unique<TPrivateBus>(TPrivateBus::VakSim({"--decimal-separator", "."}));
  // Must come before LayOutProgramFolder: FtpHost() reads FFtpPort, which is 0 until the server
  // reports its port.
  StartFtpServer();
  // Created here because the run tests expect the program not to create a missing destination
  // folder.
  std::filesystem::create_directories(TextFolder());
  std::filesystem::create_directories(SdkuFolder());
  LayOutProgramFolder(dailyReport);
  // The settings of the machine must not leak into the run: the folder, a
  // modem-less dial-up backend, no display and the C locale's "." separator.
  ::setenv("ZELVAR_HOME", FHome.Path().c_str(), 1);
  ::setenv("ZELVAR_DIALUP", ("sim:" + FEtc.File("no-modem.sim")).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LC_ALL", "C", 1);
  // Started last, so the child sees the environment set above.
  FProgram = StartProgram();
}

TStation::~TStation() {
  // Stops the program before the environment entries are removed; the FTP server, the bus and the
  // temporary folders go afterwards, in reverse order of declaration.
  FProgram.reset();
  ::unsetenv("ZELVAR_HOME");
  ::unsetenv("ZELVAR_DIALUP");
}

void TStation::StartFtpServer() {
  // The first call passes 0 and then takes the port from Port(); a restart after StopFtpServer
  // passes that port again, so the FTPHost values already written stay valid.
  FFtp = std::make_unique<TFtpServerProcess>(FFtpHome.Path(), std::vector<std::string>{kFtpUser},
                                             FFtpPort);
  FFtpPort = FFtp->Port();
}

std::unique_ptr<TChildProcess> TStation::StartProgram() const {
  // Takes no arguments; it relies on the environment set in the constructor.
  return std::make_unique<TChildProcess>(ZELVAR_BINARY, std::vector<std::string>{});
}

std::string TStation::Staged(int n, const std::string& name) const {
  // The program's staged copy of receiver n's file: Staged(2, "line1.dat") is
  // <home>/Send/2/line1.dat.
  return FHome.File("Send/" + std::to_string(n) + "/" + name);
}

std::string TStation::ZelvarIni() const { return ReadFile(FHome.File("Zelvar.ini")); }

void TStation::LayOutProgramFolder(bool dailyReport) const {
  // A script with an empty modems list gives the dial-up backend no modem; the run test expects
  // exactly one "no modem" error line from this.
  FEtc.Write("no-modem.sim", "modems =\n");
  std::vector<std::string> daily;
  if (dailyReport) {
    // Brings its own second [TransferSet] header with the retry pauses; IniSections merges
    // repeated sections into one map.
    daily = {"[4Reciever]",     "Send=1",         "FileName=daily.txt", "Interval=0:00:30",
             "DataType=2",      "DataFileType=0", "FTPEnabled=1",       "FTPHost=" + FtpHost(),
             "FTPUser=станция", "FTPP=пароль",    "[TransferSet]",      "RetryPause=5",
             "RetryPauseMax=20"};
  }
  // RecieverCount must match the number of [nReciever] sections: 3, or 4 once the daily receiver
  // is appended.
  std::vector<std::string> settings = {"[TransferSet]",
                                       dailyReport ? "RecieverCount=4" : "RecieverCount=3",
                                       "AutoConnect=1",
                                       "AutoDisconnect=1",
                                       "AutoDial=0",
                                       "LogFiles=1",
                                       "LogErrFiles=1",
                                       "LogServer=1",
                                       "LogFTPConnect=1",
                                       "LogFTPErr=1",
                                       "LogFileCount=5000",
                                       "YRMCon=1",
                                       "ChkFTPTimeOut=0",
                                       "FTPTimeOut=2",
                                       "[ConfigSDKU]",
                                       "NameSystem=Станция \"Тест\"",
                                       "NameObject=СИКН №",
                                       "[1Reciever]",
                                       "Send=1",
                                       "PathName=" + TextFolder(),
                                       "FileName=сутки.txt",
                                       "Interval=0:00:01",
                                       "DataType=0",
                                       "DataRazdel=4",
                                       "DataPage=-1",
                                       "DataParam=-1",
                                       "DataFileType=0",
                                       "HndEnabled=1",
                                       "[2Reciever]",
                                       "Send=1",
                                       "PathName=" + SdkuFolder(),
                                       "FileName=line1.dat",
                                       "Interval=0:00:02",
                                       "DataType=1",
                                       "DataRazdel=2",
                                       "DataPage=0",
                                       "DataParam=-1",
                                       "DataFileType=1",
                                       "ParamType=3",
                                       "[3Reciever]",
                                       "Send=1",
                                       "FileName=report.txt",
                                       "Interval=0:00:01",
                                       "DataType=2",
                                       "DataRazdel=0",
                                       "DataPage=0",
                                       "DataParam=-1",
                                       "DataFileType=0",
                                       "FTPEnabled=1",
                                       "FTPHost=" + FtpHost(),
                                       "FTPUser=станция",
                                       "FTPP=пароль",
                                       "[Window]",
                                       "LeftPos=120",
                                       "TopPos=80"};
  // Appended after [Window], so the daily receiver's sections come last in the file.
  settings.insert(settings.end(), daily.begin(), daily.end());
  WriteFile(FHome.File("Zelvar.ini"), StationText(settings));
  // The run test expects 12 and 85 in the Params block of the text report.
  WriteFile(FHome.File("Params.ini"),
            StationText({"[MainParam]", "ParamCount=2", "1Param=12;FLT4;Содержание воды;",
                         "2Param=85;INT2;Содержание солей;"}));
  WriteFile(FHome.File("Log.txt"), StationText(OldLogLines()));
}

std::map<std::string, std::map<std::string, std::string>> TStation::IniSections(
    const std::string& cp1251Text) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  // Decoded first, so section and key names compare with the tests' UTF-8 literals.
  std::istringstream in(Cp1251ToUtf8(cp1251Text));
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    line = Trim(line);
    // A length over 2 keeps "[]" from being a section; keys that come before any header go under
    // the empty section name.
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      // Creates the entry, so a section without keys still appears.
      sections[section];
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      // Splits at the first "=", so a value may itself contain "="; a repeated key keeps its last
      // value.
      sections[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
  }
  return sections;
}

std::vector<TLogLine> ParseLog(const std::vector<std::string>& lines) {
  // The prefix is "* ", "! " or two spaces, the date is dd.mm.yyyy, and the hour has one or two
  // digits: "* 01.02.2024 8:00:00 Начало работы." gives prefix "* " and text "Начало работы.".
  static const std::regex shape(R"(^(\* |! |  )\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d (.*)$)");
  std::vector<TLogLine> parsed;
  for (const auto& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, shape)) {
      parsed.push_back({match[1], match[2]});
    } else {
      // A line of another shape is kept whole with an empty prefix, so callers can flag it as
      // malformed.
      parsed.push_back({"", line});
    }
  }
  return parsed;
}
