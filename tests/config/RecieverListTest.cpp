/*
 * Tests how TRecieverList loads and saves receiver settings through TIniCtrl. [TransferSet] holds
 * RecieverCount, and receiver n has its keys in section "nReciever". The fixture writes Zelvar.ini
 * as CP1251 from UTF-8 text and loads with a callback that collects each reported problem. Slots
 * are addressed by 1-based number; Column and SetColumn read or set one slot field across the
 * list. A parameterised suite feeds damaged files and checks that each bad or missing key falls
 * back alone, that values out of range are kept as stored, and which problems are reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <stdexcept>

#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "support/RecieverSlots.h"
#include "support/TempDir.h"

namespace {

using std::chrono::seconds;

class RecieverListTest : public ::testing::Test {
 protected:
  void WriteIni(const std::string& text) { Dir.Write("Zelvar.ini", Utf8ToCp1251(text)); }
  // The folder is passed so the load can create Send/n/ folders under it. types lists the file
  // types accepted for DataFileType and is empty by default. Reports are appended in the order
  // they are made.
  void Load(TFileTypeRange types = {}) {
    List.LoadRecievers(Ini, Dir.Path(), types,
                       [this](const std::string& t) { Reports.push_back(t); });
  }
  // Dereferences the slot's record without a check, so use it only for a slot that holds one.
  const TRecieverRec& Rec(int n) const { return *List.Slot(n).Rec; }
  // Joins all reports with line breaks, so a search with find can match a part of any one of them.
  std::string Reported() const {
    std::string all;
    for (const auto& line : Reports) all += line + "\n";
    return all;
  }

  TTempDir Dir;
  TIniCtrl Ini{Dir.Path(), "zelvar"};
  TRecieverList List;
  std::vector<std::string> Reports;
};

// Builds receiver i (1 to 3) so that fields differ between receivers and from their defaults. It
// includes empty strings, Cyrillic text, blanks, punctuation, a bracketed IPv6 host with a port,
// and -1 for page and parameter. A key saved under the wrong name, or into the wrong receiver,
// therefore fails the comparison.
TRecieverRec Filled(int i) {
  TRecieverRec rec;
  rec.SendEnabled = i % 2 == 1;
  rec.Transfer.EntryName = i == 1 ? "Связь с УУН" : "";
  rec.Transfer.PathName = "/mnt/отчёты " + std::to_string(i) + "/";
  rec.Transfer.FileName = i == 2 ? "" : "day data.txt";
  rec.Transfer.SourcePathName = i == 3 ? "/srv/src/" : "";
  rec.Transfer.SourceFileName = i == 3 ? "готовый файл.dat" : "";
  // 23*3600+59*60+59 = 86399 s, the largest h:mm:ss within a day, which is why 86399 is the
  // expected countdown after loading.
  rec.Transfer.Interval = seconds(i == 2 ? 30 : 23 * 3600 + 59 * 60 + 59);
  rec.Transfer.DataType = i == 3 ? "1;2" : std::to_string(i);
  rec.Transfer.DataRazdel = i;
  rec.Transfer.DataPage = i == 2 ? -1 : 7;
  rec.Transfer.DataParam = i == 3 ? -1 : 9;
  rec.Transfer.DataFileType = i % 2;
  rec.FTPEnabled = i != 1;
  rec.FTP.Host = i == 1 ? "" : i == 2 ? "ftp.station.local:2121" : "[fd00::5]:2121";
  rec.FTP.User = "оператор " + std::to_string(i);
  rec.FTP.Pswd = i == 2 ? "" : "пароль с пробелами !#";
  // Each flag away from its default in one receiver, so swapped keys show.
  rec.FTP.Passive = i == 2;
  rec.FTP.TempName = i != 3;
  rec.FTP.Security = i == 2 ? 1 : 0;
  rec.FTP.CAFile = i == 3 ? "ЦС станции.pem" : "";
  rec.FTP.Fingerprint = i == 1
                            ? "3F:A1:9C:55:0B:7E:D2:41:88:C6:1A:F0:93:2D:64:BE:07:5A:E9:13:C8:4F:"
                              "76:22:D1:3B:A8:60:9E:F5:14:C7"
                            : "";
  rec.HndEnabled = i == 3;
  rec.ParamType = i - 1;
  return rec;
}

// Compares field by field so a failure names the field; callers add the receiver number with
// SCOPED_TRACE.
void ExpectSame(const TRecieverRec& a, const TRecieverRec& b) {
  EXPECT_EQ(a.SendEnabled, b.SendEnabled);
  EXPECT_EQ(a.Transfer.EntryName, b.Transfer.EntryName);
  EXPECT_EQ(a.Transfer.PathName, b.Transfer.PathName);
  EXPECT_EQ(a.Transfer.FileName, b.Transfer.FileName);
  EXPECT_EQ(a.Transfer.SourcePathName, b.Transfer.SourcePathName);
  EXPECT_EQ(a.Transfer.SourceFileName, b.Transfer.SourceFileName);
  EXPECT_EQ(a.Transfer.Interval, b.Transfer.Interval);
  EXPECT_EQ(a.Transfer.DataType, b.Transfer.DataType);
  EXPECT_EQ(a.Transfer.DataRazdel, b.Transfer.DataRazdel);
  EXPECT_EQ(a.Transfer.DataPage, b.Transfer.DataPage);
  EXPECT_EQ(a.Transfer.DataParam, b.Transfer.DataParam);
  EXPECT_EQ(a.Transfer.DataFileType, b.Transfer.DataFileType);
  EXPECT_EQ(a.FTPEnabled, b.FTPEnabled);
  EXPECT_EQ(a.FTP.Host, b.FTP.Host);
  EXPECT_EQ(a.FTP.User, b.FTP.User);
  EXPECT_EQ(a.FTP.Pswd, b.FTP.Pswd);
  EXPECT_EQ(a.FTP.Passive, b.FTP.Passive);
  EXPECT_EQ(a.FTP.TempName, b.FTP.TempName);
  EXPECT_EQ(a.FTP.Security, b.FTP.Security);
  EXPECT_EQ(a.FTP.CAFile, b.FTP.CAFile);
  EXPECT_EQ(a.FTP.Fingerprint, b.FTP.Fingerprint);
  EXPECT_EQ(a.HndEnabled, b.HndEnabled);
  EXPECT_EQ(a.ParamType, b.ParamType);
}

}  // namespace

// The reload uses a fresh list, and its callback fails the test on any report. Each countdown
// starts at its interval in seconds (86399, 30, 86399). FileSeq starts at 0 rather than being
// stored. SNV keeps the full byte range 0..255. Loading also creates Send/3/ for the third
// receiver.
TEST_F(RecieverListTest, SaveThenLoadKeepsEveryFieldOfEveryReciever) {
  List.CreateRecievers(3);
  for (int i = 1; i <= 3; ++i) *List.Slot(i).Rec = Filled(i);
  SetColumn(List, &TRecieverSlot::SNV, {0, 44, 255});
  List.SaveRecievers(Ini);

  TRecieverList loaded;
  loaded.LoadRecievers(Ini, Dir.Path(), {}, [](const std::string& t) { FAIL() << t; });
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ExpectSame(*loaded.Slot(i).Rec, Filled(i));
  }
  EXPECT_EQ(Column(loaded, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{0, 44, 255}));
  EXPECT_EQ(Column(loaded, &TRecieverSlot::Countdown), (std::vector<int>{86399, 30, 86399}));
  EXPECT_EQ(Column(loaded, &TRecieverSlot::FileSeq), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_TRUE(DirectoryExists(Dir.File("Send/3/")));
}

// Exact bytes of the save: the count section first, then 24 keys per receiver in this order. A
// fresh record shows the defaults: DataType 0, ParamType 4, FTPTempName 1, and 3600 s written as
// 1:00:00. The password goes under key FTPP.
TEST_F(RecieverListTest, SaveWritesTheCountFirstAndTheTwentyFourKeysInTheirOrder) {
  List.CreateRecievers(1);
  List.Slot(1).SNV = 5;
  List.Slot(1).Rec->Transfer.Interval = seconds(3600);
  List.SaveRecievers(Ini);
  EXPECT_EQ(Dir.Read("Zelvar.ini"),
            "[TransferSet]\r\nRecieverCount=1\r\n"
            "[1Reciever]\r\nSend=0\r\nPathName=\r\nFileName=\r\nSourcePathName=\r\n"
            "SourceFileName=\r\nInterval=1:00:00\r\nEntryName=\r\nDataType=0\r\nDataRazdel=0\r\n"
            "DataPage=0\r\nDataParam=0\r\nDataFileType=0\r\nParamType=4\r\nFTPEnabled=0\r\n"
            "FTPHost=\r\nFTPUser=\r\nFTPP=\r\nFTPPassive=0\r\nFTPTempName=1\r\nFTPSecurity=0\r\n"
            "FTPCAFile=\r\nFTPFingerprint=\r\nSNV=5\r\nHndEnabled=0\r\n");
}

// Saving with a smaller count rewrites RecieverCount but leaves [3Reciever] in the file. The next
// load reads only sections 1 to 2.
TEST_F(RecieverListTest, SectionsAboveANewCountStayInTheFileAndAreIgnored) {
  WriteIni("[TransferSet]\r\nRecieverCount=3\r\n[3Reciever]\r\nFileName=third\r\n");
  Load();
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(Rec(3).Transfer.FileName, "third");
  List.CreateRecievers(2);
  List.SaveRecievers(Ini);
  EXPECT_NE(Dir.Read("Zelvar.ini").find("[3Reciever]\r\nFileName=third"), std::string::npos);
  Load();
  EXPECT_EQ(List.Count(), 2);
}

struct TBadFileCase {
  const char* Name;
  const char* Ini;  // UTF-8; empty: no file at all
  TFileTypeRange Types;
  std::function<void(const TRecieverList&)> Check;
  // Compared as a substring of Reported(), so one case can check a single report among several.
  const char* Report;  // a part of the reported text, or "" when nothing is reported
};
// Makes gtest print a case by its name instead of the raw bytes of the struct and its
// std::function.
void PrintTo(const TBadFileCase& c, std::ostream* os) { *os << c.Name; }

class RecieverListBadFileTest : public RecieverListTest,
                                public ::testing::WithParamInterface<TBadFileCase> {};

// For each case: write the file unless Ini is empty, load with the case's types, and run its
// check. Every slot up to Count must then hold a record, so a damaged file never leaves a gap. An
// empty Report demands that nothing was reported.
TEST_P(RecieverListBadFileTest, StartsWithDefaultsAndKeepsWhatCanBeKept) {
  const TBadFileCase& c = GetParam();
  if (*c.Ini != '\0') WriteIni(c.Ini);
  Load(c.Types);
  c.Check(List);
  for (int n = 1; n <= List.Count(); ++n) EXPECT_NE(List.Reciever(n), nullptr) << n;
  if (*c.Report == '\0') {
    EXPECT_EQ(Reported(), "");
  } else {
    EXPECT_NE(Reported().find(c.Report), std::string::npos) << Reported();
  }
}

// gtest needs names made only of letters, digits and underscores, so the case names are kept that
// way.
std::string CaseName(const ::testing::TestParamInfo<TBadFileCase>& info) { return info.param.Name; }

// Throws instead of dereferencing null, so a case missing receiver 1 fails inside its check rather
// than crashing.
const TRecieverRec& First(const TRecieverList& list) {
  const TRecieverRec* rec = list.Reciever(1);
  if (rec == nullptr) throw std::out_of_range("no receiver 1");
  return *rec;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecieverListBadFileTest,
    ::testing::Values(
        TBadFileCase{"NoFile",
                     "",
                     {},
                     [](const TRecieverList& l) {
                       // With no file the count is 1 and the record is a default one, except that
                       // Interval is 3600 s; the countdown starts from it and nothing is reported.
                       ASSERT_EQ(l.Count(), 1);
                       ExpectSame(First(l), [] {
                         TRecieverRec r;
                         r.Transfer.Interval = seconds(3600);
                         return r;
                       }());
                       EXPECT_EQ(l.Slot(1).Countdown, 3600);
                     },
                     ""},
        TBadFileCase{
            "SecondSectionMissing",
            "[TransferSet]\nRecieverCount=2\n[1Reciever]\nFileName=a.txt\nInterval=0:00:30\n",
            {},
            [](const TRecieverList& l) {
              // The missing section 2 falls back silently to the defaults: 3600 s, DataType 0,
              // ParamType 4. Receiver 1's 0:00:30 gives a countdown of 30.
              ASSERT_EQ(l.Count(), 2);
              EXPECT_EQ(First(l).Transfer.FileName, "a.txt");
              EXPECT_EQ(Column(l, &TRecieverSlot::Countdown), (std::vector<int>{30, 3600}));
              EXPECT_EQ(l.Slot(2).Rec->Transfer.DataType, "0");
              EXPECT_EQ(l.Slot(2).Rec->ParamType, 4);
            },
            ""},
        // A file from before the FTP flags and TLS: active mode, temporary
        // name on, plain FTP with no certificate settings; a value that is no
        // number counts as missing.
        TBadFileCase{"FTPFlagsMissingOrNoNumber",
                     "[TransferSet]\nRecieverCount=2\n[1Reciever]\nFTPEnabled=1\nFTPHost=h\n"
                     "FTPP=p\n[2Reciever]\nFTPPassive=да\nFTPTempName=нет\nFTPSecurity=да\n",
                     {},
                     [](const TRecieverList& l) {
                       // Receiver 1 lacks the keys and receiver 2 holds words, not numbers. Both
                       // get Passive false, TempName true and Security 0, while receiver 1's other
                       // FTP keys still load.
                       for (int n = 1; n <= l.Count(); ++n) {
                         const TRecieverRec* rec = l.Reciever(n);
                         EXPECT_FALSE(rec->FTP.Passive);
                         EXPECT_TRUE(rec->FTP.TempName);
                         EXPECT_EQ(rec->FTP.Security, 0);
                         EXPECT_EQ(rec->FTP.CAFile, "");
                         EXPECT_EQ(rec->FTP.Fingerprint, "");
                       }
                       EXPECT_TRUE(First(l).FTPEnabled);
                       EXPECT_EQ(First(l).FTP.Pswd, "p");
                     },
                     ""},
        // Only 0 and 1 are modes: any other number is plain FTP, and the
        // operator hears of it; the stored mode and the certificate settings
        // stay as they are.
        TBadFileCase{"FTPSecurityOutOfRange",
                     "[TransferSet]\nRecieverCount=3\n[1Reciever]\nFTPSecurity=2\n"
                     "FTPFingerprint=AB:CD\n[2Reciever]\nFTPSecurity=1\nFTPCAFile=ca.pem\n"
                     "[3Reciever]\nFTPSecurity=-1\n",
                     {},
                     [](const TRecieverList& l) {
                       // 2 and -1 stay in the records as read, together with the certificate
                       // settings. The expected report is only the one for receiver 1.
                       ASSERT_EQ(l.Count(), 3);
                       EXPECT_EQ(First(l).FTP.Security, 2);
                       EXPECT_EQ(First(l).FTP.Fingerprint, "AB:CD");
                       EXPECT_EQ(l.Slot(2).Rec->FTP.Security, 1);
                       EXPECT_EQ(l.Slot(2).Rec->FTP.CAFile, "ca.pem");
                       EXPECT_EQ(l.Slot(3).Rec->FTP.Security, -1);
                     },
                     "Получатель 1: FTPSecurity=2 вне диапазона: передача без шифрования."},
        TBadFileCase{"NegativeCount",
                     "[TransferSet]\nRecieverCount=-3\n",
                     {},
                     [](const TRecieverList& l) { EXPECT_EQ(l.Count(), 0); },
                     "RecieverCount=-3"},
        TBadFileCase{"FileTypeBeyondTheBuiltInOnes",
                     "[1Reciever]\nDataFileType=7\n",
                     {},
                     [](const TRecieverList& l) { EXPECT_EQ(First(l).Transfer.DataFileType, 7); },
                     "Получатель 1: DataFileType=7 вне диапазона: пишется файл СДКУ."},
        TBadFileCase{"FileTypeOfTheCatalogueKept",
                     "[1Reciever]\nDataFileType=3\n",
                     {2, 3},
                     [](const TRecieverList& l) { EXPECT_EQ(First(l).Transfer.DataFileType, 3); },
                     ""},
        TBadFileCase{"NegativeFileType",
                     "[1Reciever]\nDataFileType=-3\nFileName=x\n",
                     {},
                     [](const TRecieverList& l) {
                       // The negative file type is kept as read and reported, and the keys after
                       // it still load.
                       EXPECT_EQ(First(l).Transfer.DataFileType, -3);
                       EXPECT_EQ(First(l).Transfer.FileName, "x");
                     },
                     "Получатель 1: DataFileType=-3"},
        TBadFileCase{
            "SnvLowByte",
            "[TransferSet]\nRecieverCount=2\n[1Reciever]\nSNV=300\n[2Reciever]\nSNV=-1\n",
            {},
            [](const TRecieverList& l) {
              // Only the low byte is kept: 300-256 = 44, and -1 becomes 255 (all bits set), with
              // nothing reported.
              EXPECT_EQ(Column(l, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{44, 255}));
            },
            ""},
        TBadFileCase{"IntervalNoTime",
                     "[TransferSet]\nRecieverCount=2\n[2Reciever]\nInterval=25:00:00\nFTPP=  "
                     "пароль с пробелом \nFileName=b\n",
                     {},
                     [](const TRecieverList& l) {
                       // A bad interval does not throw the EConvertError of ReadTime. The load
                       // falls back to 3600 s for both interval and countdown, reports the value,
                       // and goes on to FTPP (trimmed of blanks) and FileName.
                       EXPECT_EQ(l.Slot(2).Rec->Transfer.Interval, seconds(3600));
                       EXPECT_EQ(l.Slot(2).Countdown, 3600);
                       EXPECT_EQ(l.Slot(2).Rec->FTP.Pswd, "пароль с пробелом");
                       EXPECT_EQ(l.Slot(2).Rec->Transfer.FileName, "b");
                     },
                     "Получатель 2: неверный интервал '25:00:00'"},
        TBadFileCase{"RangesOfSectionParameterAndStorageType",
                     "[1Reciever]\nDataRazdel=9\nDataParam=-2\nParamType=5\nDataPage=-1\n",
                     {},
                     [](const TRecieverList& l) {
                       // All four values are kept as stored; the expected report concerns
                       // ParamType=5.
                       EXPECT_EQ(First(l).Transfer.DataRazdel, 9);
                       EXPECT_EQ(First(l).Transfer.DataParam, -2);
                       EXPECT_EQ(First(l).ParamType, 5);
                       EXPECT_EQ(First(l).Transfer.DataPage, -1);
                     },
                     "ParamType=5 вне диапазона: в файл данных пишутся только байты состояния."}),
    CaseName);

// The count is cut to kMaxListCount and the stored figure is reported. Send/1000/ existing but
// Send/1001/ not shows that folders are made only for the receivers actually loaded.
TEST_F(RecieverListTest, ACountAboveTheCeilingIsCutReportedAndCreatesOnlyTheFoldersItLoads) {
  WriteIni("[TransferSet]\nRecieverCount=1000000\n");
  Load();
  EXPECT_EQ(List.Count(), kMaxListCount);
  EXPECT_NE(Reported().find("RecieverCount: 1000000"), std::string::npos) << Reported();
  EXPECT_TRUE(DirectoryExists(Dir.File("Send/1000/")));
  EXPECT_FALSE(DirectoryExists(Dir.File("Send/1001/")));
}

// Growing the list keeps the existing slot values and zeroes the new ones. FreeRecievers releases
// the records but keeps Count, so Reciever(n) then returns nullptr.
TEST_F(RecieverListTest, ArraysFollowTheCountAndFreeingEmptiesTheSlotsOnly) {
  List.CreateRecievers(2);
  SetColumn(List, &TRecieverSlot::SNV, {7, 8});
  SetColumn(List, &TRecieverSlot::FileSeq, {1, 2});
  List.CreateRecievers(3);
  EXPECT_EQ(Column(List, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{7, 8, 0}));
  EXPECT_EQ(Column(List, &TRecieverSlot::FileSeq), (std::vector<std::uint8_t>{1, 2, 0}));
  List.FreeRecievers();
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Reciever(3), nullptr);
}

// The save fails with EIniError naming the full path, and the file keeps its old bytes even though
// the list now holds a different count.
TEST_F(RecieverListTest, AReadOnlyFileFailsTheSaveWithItsNameAndStaysAsItWas) {
  const std::string before = "[TransferSet]\r\nRecieverCount=1\r\n";
  Dir.Write("Zelvar.ini", before);
  ::chmod(Dir.File("Zelvar.ini").c_str(), 0444);
  List.CreateRecievers(2);
  try {
    List.SaveRecievers(Ini);
    FAIL() << "no failure";
  } catch (const EIniError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + Dir.File("Zelvar.ini"));
  }
  EXPECT_EQ(Dir.Read("Zelvar.ini"), before);
}

// Values the program cannot use are kept as the operator stored them: a save
// after the load, as the close and leaving configuration do, writes them back
// unchanged.
TEST_F(RecieverListTest, UnusableStoredValuesAreWrittenBackAsTheyWere) {
  // Every one of these values is out of range or reported on load. The test checks that each is
  // still written back byte for byte.
  const std::string stored =
      "ParamType=7\r\nDataRazdel=9\r\nDataParam=12\r\nDataFileType=6\r\nFTPSecurity=2\r\n";
  WriteIni("[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\n" + stored);
  Load();
  List.SaveRecievers(Ini);
  const std::string saved = Dir.Read("Zelvar.ini");
  for (const char* key : {"ParamType=7\r\n", "DataRazdel=9\r\n", "DataParam=12\r\n",
                          "DataFileType=6\r\n", "FTPSecurity=2\r\n"}) {
    EXPECT_NE(saved.find(key), std::string::npos) << key << " in\n" << saved;
  }
}
