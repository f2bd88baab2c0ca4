#include "config/RecieverList.h"

#include <chrono>

#include "config/IniCtrl.h"
#include "platform/FileSystem.h"

namespace {

constexpr std::chrono::seconds kDefaultInterval{3600};

std::string SectionOf(int reciever) { return std::to_string(reciever) + "Reciever"; }

void Report(const TConfigReport& report, int reciever, const std::string& text) {
  if (report) report(" Получатель " + std::to_string(reciever) + ": " + text);
}

// A stored value the program cannot use as it stands is kept as written, so
// a save never replaces the operator's value; the operator learns what is
// done with it instead.
int Checked(int value, int min, int max, int reciever, const char* key, const char* outcome,
            const TConfigReport& report) {
  if (value < min || value > max) {
    Report(report, reciever,
           std::string(key) + "=" + std::to_string(value) + " вне диапазона: " + outcome + ".");
  }
  return value;
}

// A text that is no time must not stop the start: the default, and the
// operator learns which receiver and which text.
std::chrono::seconds ReadInterval(TIniCtrl& ini, int reciever, const TConfigReport& report) {
  const std::string section = SectionOf(reciever);
  try {
    return ini.ReadTime(section, "Interval", kDefaultInterval);
  } catch (const EConvertError&) {
    Report(report, reciever,
           "неверный интервал '" + ini.ReadString(section, "Interval", "") +
               "' в Zelvar.ini, принят 1:00:00.");
    return kDefaultInterval;
  }
}

}  // namespace

std::string StagingFolder(const std::string& appPath, int reciever) {
  return appPath + "Send/" + std::to_string(reciever) + "/";
}

void CreateStagingFolders(const std::string& appPath, int count) {
  for (int n = 1; n <= count; ++n) ForceDirectories(StagingFolder(appPath, n));
}

void TRecieverList::CreateRecievers(int count) {
  FRecievers.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (auto& slot : FRecievers) {
    slot.Rec = std::make_unique<TRecieverRec>();
    InitReciever(*slot.Rec);
  }
}

TRecieverRec& TRecieverList::AddReciever(std::unique_ptr<TRecieverRec> rec) {
  const int countdown = CountdownOf(*rec);
  FRecievers.push_back(TRecieverSlot{std::move(rec), 0, 0, countdown});
  return *FRecievers.back().Rec;
}

void TRecieverList::FreeRecievers() {
  for (auto& slot : FRecievers) slot.Rec.reset();
}

void TRecieverList::LoadRecievers(TIniCtrl& ini, const std::string& appPath,
                                  TFileTypeRange fileTypes, const TConfigReport& report) {
  ReadRecievers(ini, fileTypes, report);
  CreateStagingFolders(appPath, Count());
}

void TRecieverList::ReadRecievers(TIniCtrl& ini, TFileTypeRange fileTypes,
                                  const TConfigReport& report) {
  const TIniLoad load(ini, "Zelvar.ini");
  int count = ini.ReadInteger("TransferSet", "RecieverCount", 1);
  if (count < 0) {
    if (report)
      report(" RecieverCount=" + std::to_string(count) + " в Zelvar.ini: получателей нет.");
    count = 0;
  }
  count = LimitListCount(count, "RecieverCount", report);
  CreateRecievers(count);

  for (int n = 1; n <= count; ++n) {
    const std::string s = SectionOf(n);
    TRecieverSlot& slot = Slot(n);
    TRecieverRec& rec = *slot.Rec;
    TRecieverSet& t = rec.Transfer;
    rec.SendEnabled = ini.ReadBool(s, "Send", false);
    t.PathName = ini.ReadString(s, "PathName", "");
    t.FileName = ini.ReadString(s, "FileName", "");
    t.SourcePathName = ini.ReadString(s, "SourcePathName", "");
    t.SourceFileName = ini.ReadString(s, "SourceFileName", "");
    t.Interval = ReadInterval(ini, n, report);
    slot.Countdown = CountdownOf(rec);
    t.EntryName = ini.ReadString(s, "EntryName", "");
    t.DataType = ini.ReadString(s, "DataType", "0");
    rec.ParamType = Checked(ini.ReadInteger(s, "ParamType", 4), 0, 4, n, "ParamType",
                            "в файл данных пишутся только байты состояния", report);
    t.DataRazdel = Checked(ini.ReadInteger(s, "DataRazdel", 0), 0, 6, n, "DataRazdel",
                           "раздел запрашивается у сервера как есть", report);
    t.DataPage = ini.ReadInteger(s, "DataPage", 0);
    t.DataParam = Checked(ini.ReadInteger(s, "DataParam", 0), -1, 10, n, "DataParam",
                          "значения в файл данных не пишутся", report);
    const int fileType = ini.ReadInteger(s, "DataFileType", 0);
    t.DataFileType = Checked(fileType, 0, fileTypes.HighestFileType, n, "DataFileType",
                             fileType < 0 ? "пишется текстовый файл" : "пишется файл СДКУ", report);
    rec.FTPEnabled = ini.ReadBool(s, "FTPEnabled", false);
    rec.FTP.Host = ini.ReadString(s, "FTPHost", "");
    rec.FTP.User = ini.ReadString(s, "FTPUser", "");
    rec.FTP.Pswd = ini.ReadString(s, "FTPP", "");
    rec.FTP.Passive = ini.ReadBool(s, "FTPPassive", false);
    rec.FTP.TempName = ini.ReadBool(s, "FTPTempName", true);
    // An unknown mode is plain FTP, password and all unencrypted, so the
    // operator is told.
    rec.FTP.Security = Checked(ini.ReadInteger(s, "FTPSecurity", 0), 0, 1, n, "FTPSecurity",
                               "передача без шифрования", report);
    rec.FTP.CAFile = ini.ReadString(s, "FTPCAFile", "");
    rec.FTP.Fingerprint = ini.ReadString(s, "FTPFingerprint", "");
    rec.HndEnabled = ini.ReadBool(s, "HndEnabled", false);

    slot.SNV = static_cast<std::uint8_t>(ini.ReadInteger(s, "SNV", 0) & 0xFF);
  }
}

void TRecieverList::SaveRecievers(TIniCtrl& ini) const {
  TIniSave save(ini, "Zelvar.ini");
  ini.WriteInteger("TransferSet", "RecieverCount", Count());
  for (int n = 1; n <= Count(); ++n) {
    const std::string s = SectionOf(n);
    const TRecieverRec& rec = *Slot(n).Rec;
    const TRecieverSet& t = rec.Transfer;
    ini.WriteBool(s, "Send", rec.SendEnabled);
    ini.WriteString(s, "PathName", t.PathName);
    ini.WriteString(s, "FileName", t.FileName);
    ini.WriteString(s, "SourcePathName", t.SourcePathName);
    ini.WriteString(s, "SourceFileName", t.SourceFileName);
    ini.WriteTime(s, "Interval", t.Interval);
    ini.WriteString(s, "EntryName", t.EntryName);
    ini.WriteString(s, "DataType", t.DataType);
    ini.WriteInteger(s, "DataRazdel", t.DataRazdel);
    ini.WriteInteger(s, "DataPage", t.DataPage);
    ini.WriteInteger(s, "DataParam", t.DataParam);
    ini.WriteInteger(s, "DataFileType", t.DataFileType);
    ini.WriteInteger(s, "ParamType", rec.ParamType);
    ini.WriteBool(s, "FTPEnabled", rec.FTPEnabled);
    ini.WriteString(s, "FTPHost", rec.FTP.Host);
    ini.WriteString(s, "FTPUser", rec.FTP.User);
    ini.WriteString(s, "FTPP", rec.FTP.Pswd);
    ini.WriteBool(s, "FTPPassive", rec.FTP.Passive);
    ini.WriteBool(s, "FTPTempName", rec.FTP.TempName);
    ini.WriteInteger(s, "FTPSecurity", rec.FTP.Security);
    ini.WriteString(s, "FTPCAFile", rec.FTP.CAFile);
    ini.WriteString(s, "FTPFingerprint", rec.FTP.Fingerprint);
    ini.WriteInteger(s, "SNV", Slot(n).SNV);
    ini.WriteBool(s, "HndEnabled", rec.HndEnabled);
  }
  save.Commit();
}
