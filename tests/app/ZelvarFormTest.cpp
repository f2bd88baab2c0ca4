/*
 * Drives TZelvarForm through its start, show, close and send handlers on a temporary program
 * folder. It checks what lands in the log list, Log.txt, Zelvar.ini, Status.ini and the staging
 * folders. The fixture holds TNoStationServices, answers message boxes from a script, and runs
 * queued work on a test dispatcher. The form is built on the folder's path, so each test starts
 * from an empty folder. Tests call FormCreate first, FormShow or SButSendClick after it, and
 * FormClose last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/ZelvarForm.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/RecieverSlots.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/WaitUntil.h"

namespace {

class ZelvarFormTest : public ::testing::Test {
 protected:
  TNoStationServices Isolation;
  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  // Declared after the members it takes, so they are constructed before the form and destroyed
  // after it.
  TZelvarForm Form{Dispatcher, Messages, Dir.Path()};
};

}  // namespace

TEST_F(ZelvarFormTest, StartLineFollowsTheLoadedLogAndTheHelpFileIsRegisteredOnlyWhenPresent) {
  Dir.Write("Log.txt", "one\r\ntwo\r\n");
  Form.FormCreate();
  const auto lines = Form.LBLog().Lines();
  // Five lines: the two loaded from Log.txt, the start line, then the two problems found at start.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "two");
  EXPECT_TRUE(lines[2].starts_with("* "));
  EXPECT_TRUE(EndsWith(lines[2], " Начало работы."));
  // Then what the start found: no modem, no data server.
  EXPECT_TRUE(lines[3].starts_with("! "));
  EXPECT_TRUE(EndsWith(lines[3], " Нет модема. Передача по модему невозможна."));
  EXPECT_TRUE(lines[4].starts_with("! "));
  EXPECT_TRUE(EndsWith(lines[4], " Сервер не подключен."));
  EXPECT_FALSE(Form.ServerConnected());
  EXPECT_EQ(Form.AppPath(), Dir.Path());
  EXPECT_EQ(Form.HelpFile(), "");

  // InitPaths looks for the help file again, so creating VrsZel.hlp and calling it registers the
  // file's full path.
  Dir.Write("VrsZel.hlp", "help");
  Form.InitPaths();
  EXPECT_EQ(Form.HelpFile(), Dir.File("VrsZel.hlp"));
}

TEST_F(ZelvarFormTest, CloseAsksOnceWithYesAndNoAndSignalsCloseWithoutAsking) {
  Form.FormCreate();
  // Each scripted answer serves the next question: this No keeps the program open, and the Yes
  // below lets it close.
  Messages.AnswerNext(TMsgAnswer::No);
  EXPECT_FALSE(Form.FormCloseQuery());
  Messages.AnswerNext(TMsgAnswer::Yes);
  EXPECT_TRUE(Form.FormCloseQuery());
  ASSERT_EQ(Messages.Questions.size(), 2u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
  EXPECT_EQ(Messages.Questions[0].Title, "Подтверждение");
  EXPECT_EQ(Messages.Questions[0].Icon, TMsgIcon::Question);
  EXPECT_EQ(Messages.Questions[0].Buttons, TMsgButtons::YesNo);

  // Passing false skips the question, so the count of questions stays at two.
  EXPECT_TRUE(Form.FormCloseQuery(false));
  EXPECT_EQ(Messages.Questions.size(), 2u);
}

TEST_F(ZelvarFormTest, CloseWritesTheEndLineLastIntoLogTxt) {
  Form.FormCreate();
  Form.FormClose();
  // Log.txt is read back through Cp1251ToUtf8. The end line must be the last line written, after
  // the start and problem lines.
  const std::string text = Cp1251ToUtf8(Dir.Read("Log.txt"));
  ASSERT_TRUE(EndsWith(text, " Завершение работы.\r\n")) << text;
  EXPECT_TRUE(text.starts_with("* "));
  EXPECT_NE(text.find(" Начало работы.\r\n! "), std::string::npos);
  // Never connected, so no line about leaving the server.
  EXPECT_EQ(text.find(" Сервер отключен."), std::string::npos);
}

TEST_F(ZelvarFormTest, StartWithoutAnySettingsFileGivesTheDefaults) {
  Form.FormCreate();
  Form.FormShow();

  const TRecieverList& list = Form.Recievers();
  // No settings file yields a single receiver: disabled, hourly, with no file name.
  ASSERT_EQ(list.Count(), 1);
  const TRecieverRec& rec = *list.Reciever(1);
  EXPECT_FALSE(rec.SendEnabled);
  EXPECT_EQ(rec.Transfer.Interval, std::chrono::seconds(3600));
  EXPECT_EQ(rec.Transfer.DataType, "0");
  EXPECT_EQ(rec.ParamType, 4);
  EXPECT_EQ(rec.Transfer.FileName, "");
  // The countdown starts at the full interval in seconds.
  EXPECT_EQ(Column(list, &TRecieverSlot::Countdown), (std::vector<int>{3600}));
  EXPECT_EQ(Column(list, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{0}));
  // The start creates a staging folder for each receiver, here only Send/1/.
  EXPECT_TRUE(DirectoryExists(Dir.File("Send/1/")));
  EXPECT_FALSE(DirectoryExists(Dir.File("Send/2/")));

  const TGeneralOptions& o = Form.Options();
  EXPECT_FALSE(o.ChkComAutoDial);
  EXPECT_EQ(o.EdCountDial, 1);
  EXPECT_EQ(o.EdPause, 60);
  EXPECT_EQ(o.EdWaitNet, 60);
  EXPECT_FALSE(o.ChkComAutoConnect);
  EXPECT_TRUE(o.ChkComAutoDisconnect);
  EXPECT_TRUE(o.ChkLogConnect);
  EXPECT_TRUE(o.ChkLogErrConnect);
  EXPECT_FALSE(o.ChkLogFiles);
  EXPECT_TRUE(o.ChkLogErrFiles);
  EXPECT_TRUE(o.ChkLogServer);
  EXPECT_EQ(o.EdLogFile, 200);
  EXPECT_TRUE(o.ChkLogFTPConnect);
  EXPECT_TRUE(o.ChkLogFTPErr);
  EXPECT_FALSE(o.ChkFTPTimeOut);
  EXPECT_EQ(o.EdFTPTimeOut, 3);
  EXPECT_TRUE(o.ChkFTPPswd);
  EXPECT_TRUE(o.ChkYRMCon);
  EXPECT_EQ(o.CBoxTypeData, (std::vector<std::string>{"По СИКН", "По линии №"}));
  EXPECT_EQ(o.FSDKUSystem, "YRM_N Trend (\"VORSANT\")");
  EXPECT_EQ(o.FSDKUObject, "СИКН №");
  EXPECT_EQ(o.LeftPos, 50);
  EXPECT_EQ(o.TopPos, 50);

  EXPECT_TRUE(Form.Params().Lines.empty());
  EXPECT_EQ(Form.DataTypes().CBoxTypeFile.size(), 2u);
  // The start writes DataTyp.ini, but not Zelvar.ini or Params.ini.
  EXPECT_EQ(
      Cp1251ToUtf8(Dir.Read("DataTyp.ini")),
      "[MainData]\r\nDataTypCount=0\r\n[1Data]\r\nName=Файл1\r\nCount=1\r\n1DType=0;0;0;0\r\n");
  EXPECT_FALSE(FileExists(Dir.File("Zelvar.ini")));
  EXPECT_FALSE(FileExists(Dir.File("Params.ini")));
  EXPECT_EQ(Form.TreeSet().Root()->Count(), 2);
  // Three lines: the start line and the two start problems, since Log.txt did not exist.
  ASSERT_EQ(Form.LBLog().Count(), 3u);
  EXPECT_TRUE(EndsWith(Form.LBLog().Lines()[0], " Начало работы."));
}

TEST_F(ZelvarFormTest, SettingsProblemsAreLoggedAfterTheStartLineAndTheLogLimitIsTheOption) {
  Dir.Write("Log.txt", "old\r\n");
  // LogFileCount=50 sets the list limit. Receiver 2's bad interval is logged and replaced by one
  // hour, and receiver 1, which has no section, also gets 3600.
  Dir.Write(
      "Zelvar.ini",
      "[TransferSet]\r\nRecieverCount=2\r\nLogFileCount=50\r\n[2Reciever]\r\nInterval=abc\r\n");
  Form.FormCreate();
  const auto lines = Form.LBLog().Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "old");
  EXPECT_TRUE(EndsWith(lines[1], " Начало работы."));
  EXPECT_TRUE(lines[2].starts_with("! "));
  EXPECT_TRUE(
      EndsWith(lines[2], " Получатель 2: неверный интервал 'abc' в Zelvar.ini, принят 1:00:00."))
      << lines[2];
  EXPECT_EQ(Column(Form.Recievers(), &TRecieverSlot::Countdown), (std::vector<int>{3600, 3600}));

  // Writing far past the limit leaves 51 entries with LogFileCount set to 50.
  for (int i = 0; i < 80; ++i) Form.WriteLog(LogLine(kLogInfo, " x"));
  EXPECT_EQ(Form.LBLog().Count(), 51u);
}

TEST_F(ZelvarFormTest, CloseSavesTheWindowPositionThenTheOptions) {
  Form.FormCreate();
  Form.Options().LeftPos = 120;
  Form.Options().EdLogFile = 300;
  Form.FormClose();
  // The window position is written first, then the TransferSet options, and ConfigSDKU ends the
  // file.
  const std::string text = Cp1251ToUtf8(Dir.Read("Zelvar.ini"));
  EXPECT_TRUE(
      text.starts_with("[Window]\r\nLeftPos=120\r\nTopPos=50\r\n[TransferSet]\r\nAutoDial=0\r\n"))
      << text;
  EXPECT_NE(text.find("LogFileCount=300\r\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(
      text, "[ConfigSDKU]\r\nNameSystem=YRM_N Trend (\"VORSANT\")\r\nNameObject=СИКН №\r\n"));
  // After FormClose the receiver list no longer holds receiver 1.
  EXPECT_EQ(Form.Recievers().Reciever(1), nullptr);
  EXPECT_TRUE(Messages.Errors.empty());
}

TEST_F(ZelvarFormTest, AReadOnlySettingsFileOnCloseIsShownAndTheShutDownGoesOn) {
  Dir.Write("Zelvar.ini", "[TransferSet]\r\nRecieverCount=1\r\n");
  ::chmod(Dir.File("Zelvar.ini").c_str(), 0444);
  Form.FormCreate();
  Form.FormClose();
  const std::string message = "Unable to write to " + Dir.File("Zelvar.ini");
  // Both writes made on close, the window position and then the options, fail. Each shows one
  // error with the same text.
  EXPECT_EQ(Messages.Errors, (std::vector<std::string>{message, message}));
  // The read-only file keeps its bytes exactly.
  EXPECT_EQ(Dir.Read("Zelvar.ini"), "[TransferSet]\r\nRecieverCount=1\r\n");
  // The boxes may close with the window; the log keeps the failures.
  const std::vector<std::string> log = TextFileLines(Dir.File("Log.txt"));
  ASSERT_GE(log.size(), 3u);
  // The two lines before the last are the two failures, marked '! ', and the end line still
  // follows them.
  for (std::size_t i = log.size() - 3; i < log.size() - 1; ++i) {
    EXPECT_TRUE(log[i].starts_with("! ") && EndsWith(log[i], " " + message)) << log[i];
  }
  EXPECT_TRUE(EndsWith(log.back(), " Завершение работы.")) << log.back();
}

// A kill during a write leaves its temporary file. The next start removes the
// program's own ones that are older than itself wherever it writes them: in
// the program folder (a settings file's name in any letter case, as the
// settings are found), beside the target of a settings file that is a link,
// in the staging folders. A file an operator named stays, whatever it looks
// like.
TEST_F(ZelvarFormTest, TheStartRemovesTheTemporaryFilesOfWritesAKillCutShortAndNoOthers) {
  TTempDir shared;
  shared.Write("station.ini", "[TransferSet]\r\nRecieverCount=1\r\n");
  // Zelvar.ini is a link into another folder, so temporaries beside the link's target are checked
  // in that folder.
  std::filesystem::create_symlink(shared.File("station.ini"), Dir.File("Zelvar.ini"));
  struct TCase {
    std::string File;  // in the program folder unless absolute
    bool Old;
    bool Removed;
  };
  // Each kept name differs from a removed one in one trait: no leading dot, a suffix after
  // '.zelvar-tmp.' that is not six letters or digits, or a base name the program does not write
  // there.
  const TCase cases[] = {
      // The operator's.
      {".Zelvar.ini.backup", true, false},
      {".Zelvar.ini.201224", true, false},
      {".Zelvar.ini.Ab12Cd", true, false},
      {"Zelvar.ini.bak", true, false},
      {".profile.zelvar-tmp.abcdef", true, false},
      {".Zelvar.ini.zelvar-tmp.ab-cde", true, false},
      {"Zelvar.ini.zelvar-tmp.abcdef", true, false},
      {"Send/1/notes.txt", true, false},
      {shared.File(".station.ini.backup"), true, false},
      {shared.File(".other.ini.zelvar-tmp.Q1w2E3"), true, false},
      // The program's own.
      {".Zelvar.ini.zelvar-tmp.Ab12Cd", true, true},
      {".ZELVAR.INI.zelvar-tmp.x9Y8z7", true, true},
      {".params.ini.zelvar-tmp.000000", true, true},
      {".Log.txt.zelvar-tmp.QWErty", true, true},
      {".Status.ini.zelvar-tmp.QWErty", true, true},
      {shared.File(".station.ini.zelvar-tmp.Q1w2E3"), true, true},
      {"Send/1/.day.txt.zelvar-tmp.a1b2c3", true, true},
      {"Send/1/.FTP.dat.zelvar-tmp.zzzzzz", true, true},
      // The program's own, but not older than the start.
      {".Zelvar.ini.zelvar-tmp.new123", false, false},
  };
  const auto path = [this](const TCase& c) {
    return c.File.starts_with('/') ? c.File : Dir.File(c.File);
  };
  std::filesystem::create_directories(Dir.File("Send/1"));
  // Old files get a time one hour before the start. The one file left at its creation time must
  // survive.
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  for (const TCase& c : cases) {
    std::ofstream(path(c), std::ios::binary) << "half";
    const struct timeval times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    // utimes sets both access and modification time.
    if (c.Old) ::utimes(path(c).c_str(), times);
  }

  Form.FormCreate();
  for (const TCase& c : cases) {
    EXPECT_EQ(std::filesystem::exists(path(c)), !c.Removed) << c.File;
  }
  const auto lines = Form.LBLog().Lines();
  // Eight cases are marked Removed, matching the count in this log line.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return EndsWith(line, " Удалены временные файлы прерванной записи: 8.");
                         }),
            lines.end());
}

// The start tells Status.ini which receivers Zelvar.ini has: receiver 1's
// record stays, and the first delivery writes the file without those of
// receivers that do not exist.
TEST_F(ZelvarFormTest, TheStartKeepsOnlyTheStatusRecordsOfTheSettingsRecievers) {
  const std::string out = Dir.File("out/");
  std::filesystem::create_directories(out);
  // One receiver, delivering day.txt into out/ every ten minutes.
  Dir.Write("Zelvar.ini", "[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=1\r\nPathName=" +
                              out + "\r\nFileName=day.txt\r\nInterval=0:10:00\r\n");
  std::string status;
  // 500 records, of which only the first matches a receiver in Zelvar.ini.
  for (int n = 1; n <= 500; ++n) {
    status += "[" + std::to_string(n) + "Reciever]\r\nDestination=" +
              (n == 1 ? out + "day.txt" : "/gone/" + std::to_string(n)) +
              "\r\nLastSuccess=1797162070\r\nLastFailure=0\r\nFailures=0\r\nFailureText=\r\n";
  }
  Dir.Write("Status.ini", status);
  Form.FormCreate();
  // At start, receiver 1's state is read from its kept record.
  EXPECT_EQ(Form.RecieverState(1), EDeliveryState::Delivered);

  Form.SButSendClick(true);
  // The wait ends once Status.ini has shrunk below a hundredth of its size, which requires the 499
  // other records to be gone.
  ASSERT_TRUE(
      WaitUntil([&] { return Dir.Read("Status.ini").size() < status.size() / 100; }, &Dispatcher))
      << Dir.Read("Status.ini").substr(0, 400);
  const std::string kept = Dir.Read("Status.ini");
  EXPECT_NE(kept.find("[1Reciever]\r\nDestination=" + out + "day.txt\r\n"), std::string::npos)
      << kept;
  EXPECT_EQ(kept.find("[2Reciever]"), std::string::npos) << kept;
  // Turns sending off again before the fixture is torn down.
  Form.SButSendClick(false);
}
