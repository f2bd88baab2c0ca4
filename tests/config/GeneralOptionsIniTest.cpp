/*
 * Tests LoadGeneralOptions, SaveGeneralOptions and the window-position pair on a TIniCtrl over
 * Zelvar.ini in a temporary folder. Out-of-range values are clamped on load, and a save writes
 * every key in a fixed order that loads back unchanged. Data-type lists follow their stored count.
 * The fixture collects what loading reports in Reports.
 */
#include <gtest/gtest.h>

#include "config/GeneralOptionsIni.h"
#include "config/IniCtrl.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

namespace {

class GeneralOptionsIniTest : public ::testing::Test {
 protected:
  void Load() {
    // Every report made during loading is appended, so a test can check that nothing was reported.
    LoadGeneralOptions(Ini, Options, [this](const std::string& t) { Reports.push_back(t); });
  }

  TTempDir Dir;
  // Reads and writes Zelvar.ini in Dir, as the file checks below show.
  TIniCtrl Ini{Dir.Path(), "zelvar"};
  TGeneralOptions Options;
  std::vector<std::string> Reports;
};

// A key, the text stored for it, the TGeneralOptions member it loads into, and the value expected
// after clamping.
struct TClampCase {
  const char* Key;
  const char* Stored;
  // Pointer to an atomic int member, read through .* and load().
  std::atomic<int> TGeneralOptions::*Option;
  int Expected;
};

}  // namespace

TEST_F(GeneralOptionsIniTest, StoredIntegersOutsideTheirRangesAreClampedOnLoad) {
  // Each range clamps at both ends: AutoDialCount 1..100, PauseCount 1..120, WaitNet 0..600,
  // LogFileCount 50..5000 and FTPTimeOut 1..60. Text that is no number gives the default, 200 for
  // LogFileCount, while '0x3C' loads as 60.
  const TClampCase cases[] = {
      {"AutoDialCount", "0", &TGeneralOptions::EdCountDial, 1},
      {"AutoDialCount", "101", &TGeneralOptions::EdCountDial, 100},
      {"PauseCount", "-5", &TGeneralOptions::EdPause, 1},
      {"PauseCount", "121", &TGeneralOptions::EdPause, 120},
      {"WaitNet", "-1", &TGeneralOptions::EdWaitNet, 0},
      {"WaitNet", "600", &TGeneralOptions::EdWaitNet, 600},
      {"WaitNet", "601", &TGeneralOptions::EdWaitNet, 600},
      {"LogFileCount", "10", &TGeneralOptions::EdLogFile, 50},
      {"LogFileCount", "5001", &TGeneralOptions::EdLogFile, 5000},
      {"LogFileCount", "abc", &TGeneralOptions::EdLogFile, 200},
      {"FTPTimeOut", "0", &TGeneralOptions::EdFTPTimeOut, 1},
      {"FTPTimeOut", "0x3C", &TGeneralOptions::EdFTPTimeOut, 60},
      {"FTPTimeOut", "61", &TGeneralOptions::EdFTPTimeOut, 60},
      {"RetryPause", "0", &TGeneralOptions::EdRetryPause, 1},
      {"RetryPauseMax", "100000", &TGeneralOptions::EdRetryPauseMax, 3600},
  };
  for (const TClampCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
    // Each case rewrites the file with only its one key.
    Dir.Write("Zelvar.ini", std::string("[TransferSet]\r\n") + c.Key + "=" + c.Stored + "\r\n");
    Load();
    EXPECT_EQ((Options.*c.Option).load(), c.Expected);
  }
}

TEST_F(GeneralOptionsIniTest, SaveWritesEveryKeyInItsOrderAndLoadReadsThemBack) {
  Options.ChkComAutoDial = true;
  Options.EdCountDial = 5;
  Options.EdPause = 7;
  Options.EdWaitNet = 0;
  Options.ChkComAutoConnect = true;
  Options.ChkComAutoDisconnect = false;
  Options.ChkLogConnect = false;
  Options.ChkLogErrConnect = false;
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = false;
  Options.ChkLogServer = false;
  Options.EdLogFile = 5000;
  Options.ChkLogFTPConnect = false;
  Options.ChkLogFTPErr = false;
  Options.ChkFTPPswd = false;
  Options.ChkYRMCon = false;
  Options.ChkFTPTimeOut = true;
  Options.EdFTPTimeOut = 60;
  Options.ChkRetry = false;
  Options.EdRetryPause = 30;
  Options.EdRetryPauseMax = 600;
  // Appended after the two default entries; the saved count is 3 and only these three are written.
  Options.CBoxTypeData.insert(Options.CBoxTypeData.end(), {"1;2", "3;4;5", "1;7"});
  Options.FSDKUSystem = "Система \"Север\"";
  Options.FSDKUObject = "";
  SaveGeneralOptions(Ini, Options);

  // The exact text fixes the order of keys and sections.
  EXPECT_EQ(Cp1251ToUtf8(Dir.Read("Zelvar.ini")),
            "[TransferSet]\r\nAutoDial=1\r\nAutoDialCount=5\r\nPauseCount=7\r\nWaitNet=0\r\n"
            "AutoConnect=1\r\nAutoDisconnect=0\r\nLogConnect=0\r\nLogErrConnect=0\r\n"
            "LogFiles=1\r\nLogErrFiles=0\r\nLogServer=0\r\nLogFileCount=5000\r\n"
            "TypeDataCount=3\r\nLogFTPConnect=0\r\nLogFTPErr=0\r\nFTPPswd=0\r\nYRMCon=0\r\n"
            "ChkFTPTimeOut=1\r\nFTPTimeOut=60\r\nRetry=0\r\nRetryPause=30\r\n"
            "RetryPauseMax=600\r\n"
            "[TypeData]\r\n1String=1;2\r\n2String=3;4;5\r\n3String=1;7\r\n"
            "[ConfigSDKU]\r\nNameSystem=Система \"Север\"\r\nNameObject=\r\n");

  // A fresh object, so no value can carry over from Options.
  TGeneralOptions loaded;
  LoadGeneralOptions(Ini, loaded, {});
  EXPECT_TRUE(loaded.ChkComAutoDial);
  EXPECT_EQ(loaded.EdCountDial, 5);
  EXPECT_EQ(loaded.EdPause, 7);
  EXPECT_EQ(loaded.EdWaitNet, 0);
  EXPECT_TRUE(loaded.ChkComAutoConnect);
  EXPECT_FALSE(loaded.ChkComAutoDisconnect);
  EXPECT_FALSE(loaded.ChkLogConnect);
  EXPECT_FALSE(loaded.ChkLogErrConnect);
  EXPECT_TRUE(loaded.ChkLogFiles);
  EXPECT_FALSE(loaded.ChkLogErrFiles);
  EXPECT_FALSE(loaded.ChkLogServer);
  EXPECT_EQ(loaded.EdLogFile, 5000);
  EXPECT_FALSE(loaded.ChkLogFTPConnect);
  EXPECT_FALSE(loaded.ChkLogFTPErr);
  EXPECT_FALSE(loaded.ChkFTPPswd);
  EXPECT_FALSE(loaded.ChkYRMCon);
  EXPECT_TRUE(loaded.ChkFTPTimeOut);
  EXPECT_EQ(loaded.EdFTPTimeOut, 60);
  EXPECT_FALSE(loaded.ChkRetry);
  EXPECT_EQ(loaded.EdRetryPause, 30);
  EXPECT_EQ(loaded.EdRetryPauseMax, 600);
  // The two defaults followed by the three saved lists.
  EXPECT_EQ(loaded.CBoxTypeData, Options.CBoxTypeData);
  EXPECT_EQ(loaded.FSDKUSystem, "Система \"Север\"");
  EXPECT_EQ(loaded.FSDKUObject, "");
}

TEST_F(GeneralOptionsIniTest, DataTypeListsFollowTheirCount) {
  // Keys beyond the count stay in the file unread; a missing key gives "1;2".
  Dir.Write("Zelvar.ini",
            "[TransferSet]\r\nTypeDataCount=2\r\n[TypeData]\r\n1String=3;4\r\n"
            "3String=9;9\r\n");
  Load();
  EXPECT_EQ(Options.CBoxTypeData,
            (std::vector<std::string>{"По СИКН", "По линии №", "3;4", "1;2"}));

  // Cut back to the two defaults: the saved count becomes 0, and the old 1String stays in the
  // file.
  Options.CBoxTypeData.resize(2);
  SaveGeneralOptions(Ini, Options);
  const std::string text = Dir.Read("Zelvar.ini");
  EXPECT_NE(text.find("TypeDataCount=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("1String=3;4\r\n"), std::string::npos);
  Load();
  EXPECT_EQ(Options.CBoxTypeData.size(), 2u);

  // A negative count reads no lists and reports nothing.
  Dir.Write("Zelvar.ini", "[TransferSet]\r\nTypeDataCount=-4\r\n");
  Load();
  EXPECT_EQ(Options.CBoxTypeData.size(), 2u);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(GeneralOptionsIniTest, WindowPositionDefaultsTo50AndRoundTrips) {
  // With no [Window] section, both positions default to 50.
  LoadWindowPosition(Ini, Options);
  EXPECT_EQ(Options.LeftPos, 50);
  EXPECT_EQ(Options.TopPos, 50);
  // Negative and large positions are kept as they are, without clamping.
  Options.LeftPos = -120;
  Options.TopPos = 900;
  SaveWindowPosition(Ini, Options);
  TGeneralOptions loaded;
  LoadWindowPosition(Ini, loaded);
  EXPECT_EQ(loaded.LeftPos, -120);
  EXPECT_EQ(loaded.TopPos, 900);
  EXPECT_EQ(Dir.Read("Zelvar.ini"), "[Window]\r\nLeftPos=-120\r\nTopPos=900\r\n");
}

// Redial settings are enabled only when ChkComAutoDial is set. FTPTimeOutEnabled gives the
// opposite of ChkFTPTimeOut: true while it is off.
TEST(GeneralOptionsRulesTest, RedialAndFTPWaitControlsFollowTheirSwitches) {
  TGeneralOptions options;
  EXPECT_FALSE(RedialSettingsEnabled(options));
  EXPECT_TRUE(FTPTimeOutEnabled(options));
  options.ChkComAutoDial = true;
  options.ChkFTPTimeOut = true;
  EXPECT_TRUE(RedialSettingsEnabled(options));
  EXPECT_FALSE(FTPTimeOutEnabled(options));
}
