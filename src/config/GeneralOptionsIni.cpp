/*
 * Reads and writes the general options and the window position of Zelvar.ini, each function inside
 * a TIniLoad or TIniSave scope. Booleans default to the values of a default-built TGeneralOptions,
 * so a missing key gives the struct's own default; integers are clamped into their ranges as they
 * are read. The extra type-data lists come after the two built-in ones: TypeDataCount counts only
 * the extras, and their strings are keyed 1String, 2String and so on in TypeData. The saves write
 * every key and then call Commit.
 */
#include "config/GeneralOptionsIni.h"

#include <string>

#include "config/IniCtrl.h"

namespace {

constexpr const char* kSet = "TransferSet";
constexpr const char* kTypeData = "TypeData";
constexpr const char* kSDKU = "ConfigSDKU";
constexpr const char* kWindow = "Window";
constexpr std::size_t kBuiltInTypeData = 2;  // "По СИКН", "По линии №"

// One default-built instance supplies each key's default through the member pointers below.
const TGeneralOptions kDefaults;

using TBoolOption = std::atomic<bool> TGeneralOptions::*;
using TIntOption = std::atomic<int> TGeneralOptions::*;

void ReadBool(TIniCtrl& ini, const char* key, TGeneralOptions& options, TBoolOption option) {
  // The member pointer selects the atomic, so one helper serves every boolean option.
  options.*option = ini.ReadBool(kSet, key, (kDefaults.*option).load());
}

void ReadInt(TIniCtrl& ini, const char* key, TGeneralOptions& options, TIntOption option,
             TOptionRange range) {
  // The default is clamped too; e.g. PauseCount=500 gives 120, and a missing key gives 60.
  options.*option = range.Clamp(ini.ReadInteger(kSet, key, (kDefaults.*option).load()));
}

}  // namespace

void LoadGeneralOptions(TIniCtrl& ini, TGeneralOptions& options, const TConfigReport& report) {
  const TIniLoad load(ini, "Zelvar.ini");
  ReadBool(ini, "AutoDial", options, &TGeneralOptions::ChkComAutoDial);
  ReadInt(ini, "AutoDialCount", options, &TGeneralOptions::EdCountDial, kCountDialRange);
  ReadInt(ini, "PauseCount", options, &TGeneralOptions::EdPause, kPauseRange);
  ReadInt(ini, "WaitNet", options, &TGeneralOptions::EdWaitNet, kWaitNetRange);

  ReadBool(ini, "AutoConnect", options, &TGeneralOptions::ChkComAutoConnect);
  ReadBool(ini, "AutoDisconnect", options, &TGeneralOptions::ChkComAutoDisconnect);
  ReadBool(ini, "LogConnect", options, &TGeneralOptions::ChkLogConnect);
  ReadBool(ini, "LogErrConnect", options, &TGeneralOptions::ChkLogErrConnect);
  ReadBool(ini, "LogFiles", options, &TGeneralOptions::ChkLogFiles);
  ReadBool(ini, "LogErrFiles", options, &TGeneralOptions::ChkLogErrFiles);
  ReadBool(ini, "LogServer", options, &TGeneralOptions::ChkLogServer);
  ReadInt(ini, "LogFileCount", options, &TGeneralOptions::EdLogFile, kLogFileRange);
  ReadBool(ini, "LogFTPConnect", options, &TGeneralOptions::ChkLogFTPConnect);
  ReadBool(ini, "LogFTPErr", options, &TGeneralOptions::ChkLogFTPErr);
  ReadBool(ini, "FTPPswd", options, &TGeneralOptions::ChkFTPPswd);
  ReadBool(ini, "YRMCon", options, &TGeneralOptions::ChkYRMCon);

  ReadBool(ini, "ChkFTPTimeOut", options, &TGeneralOptions::ChkFTPTimeOut);
  ReadInt(ini, "FTPTimeOut", options, &TGeneralOptions::EdFTPTimeOut, kFTPTimeOutRange);
  ReadBool(ini, "Retry", options, &TGeneralOptions::ChkRetry);
  ReadInt(ini, "RetryPause", options, &TGeneralOptions::EdRetryPause, kRetryPauseRange);
  ReadInt(ini, "RetryPauseMax", options, &TGeneralOptions::EdRetryPauseMax, kRetryPauseRange);

  const int extra =
      LimitListCount(ini.ReadInteger(kSet, "TypeDataCount", 0), "TypeDataCount", report);
  // Reset to the built-in lists before appending, so a second load does not duplicate them.
  options.CBoxTypeData = kDefaults.CBoxTypeData;
  for (int i = 1; i <= extra; ++i) {
    // A missing string becomes "1;2".
    options.CBoxTypeData.push_back(ini.ReadString(kTypeData, std::to_string(i) + "String", "1;2"));
  }

  options.FSDKUSystem = ini.ReadString(kSDKU, "NameSystem", kDefaults.FSDKUSystem);
  options.FSDKUObject = ini.ReadString(kSDKU, "NameObject", kDefaults.FSDKUObject);
}

void SaveGeneralOptions(TIniCtrl& ini, const TGeneralOptions& options) {
  TIniSave save(ini, "Zelvar.ini");
  ini.WriteBool(kSet, "AutoDial", options.ChkComAutoDial);
  ini.WriteInteger(kSet, "AutoDialCount", options.EdCountDial);
  ini.WriteInteger(kSet, "PauseCount", options.EdPause);
  ini.WriteInteger(kSet, "WaitNet", options.EdWaitNet);
  ini.WriteBool(kSet, "AutoConnect", options.ChkComAutoConnect);
  ini.WriteBool(kSet, "AutoDisconnect", options.ChkComAutoDisconnect);
  ini.WriteBool(kSet, "LogConnect", options.ChkLogConnect);
  ini.WriteBool(kSet, "LogErrConnect", options.ChkLogErrConnect);
  ini.WriteBool(kSet, "LogFiles", options.ChkLogFiles);
  ini.WriteBool(kSet, "LogErrFiles", options.ChkLogErrFiles);
  ini.WriteBool(kSet, "LogServer", options.ChkLogServer);
  ini.WriteInteger(kSet, "LogFileCount", options.EdLogFile);

  const std::size_t items = options.CBoxTypeData.size();
  // With two or fewer items there are no extras, and TypeDataCount becomes 0.
  const std::size_t extra = items > kBuiltInTypeData ? items - kBuiltInTypeData : 0;
  ini.WriteInteger(kSet, "TypeDataCount", static_cast<int>(extra));

  ini.WriteBool(kSet, "LogFTPConnect", options.ChkLogFTPConnect);
  ini.WriteBool(kSet, "LogFTPErr", options.ChkLogFTPErr);
  ini.WriteBool(kSet, "FTPPswd", options.ChkFTPPswd);
  ini.WriteBool(kSet, "YRMCon", options.ChkYRMCon);
  ini.WriteBool(kSet, "ChkFTPTimeOut", options.ChkFTPTimeOut);
  ini.WriteInteger(kSet, "FTPTimeOut", options.EdFTPTimeOut);
  ini.WriteBool(kSet, "Retry", options.ChkRetry);
  ini.WriteInteger(kSet, "RetryPause", options.EdRetryPause);
  ini.WriteInteger(kSet, "RetryPauseMax", options.EdRetryPauseMax);

  for (std::size_t i = 0; i < extra; ++i) {
    // The keys count from 1 and skip the two built-in items; e.g. with four items, 1String and
    // 2String get items 2 and 3.
    ini.WriteString(kTypeData, std::to_string(i + 1) + "String",
                    options.CBoxTypeData[kBuiltInTypeData + i]);
  }

  ini.WriteString(kSDKU, "NameSystem", options.FSDKUSystem);
  ini.WriteString(kSDKU, "NameObject", options.FSDKUObject);
  save.Commit();
}

void LoadWindowPosition(TIniCtrl& ini, TGeneralOptions& options) {
  const TIniLoad load(ini, "Zelvar.ini");
  // Unlike the options, the position is not clamped.
  options.LeftPos = ini.ReadInteger(kWindow, "LeftPos", 50);
  options.TopPos = ini.ReadInteger(kWindow, "TopPos", 50);
}

void SaveWindowPosition(TIniCtrl& ini, const TGeneralOptions& options) {
  TIniSave save(ini, "Zelvar.ini");
  ini.WriteInteger(kWindow, "LeftPos", options.LeftPos);
  ini.WriteInteger(kWindow, "TopPos", options.TopPos);
  save.Commit();
}
