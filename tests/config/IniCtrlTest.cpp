#include <gtest/gtest.h>

#include <filesystem>

#include "config/IniCtrl.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

class IniCtrlTest : public ::testing::Test {
 protected:
  // Replaces the default name taken from the constructor, so every test here reads and writes
  // FDir/Test.ini.
  void SetUp() override { FIni.SetIniFile("Test.ini"); }

  TTempDir FDir;
  // Declared after FDir because members initialise in declaration order: FDir must already exist
  // when FDir.Path() is passed here.
  TIniCtrl FIni{FDir.Path(), "zelvar"};
};

// Per the table, a 0x, 0X or $ prefix means hexadecimal, and surrounding blanks and double quotes
// are stripped. A trailing word, a bare prefix, a sign after the prefix, a decimal point, or
// 99999999999 (beyond int) all give the default. $FFFFFFFF gives -1, so a full 32-bit hex pattern
// maps to its signed value.
TEST_F(IniCtrlTest, ReadsIntegersDecimalOrHexadecimalElseTheDefault) {
  FDir.Write("Test.ini",
             "[S]\r\nHex=0x1F\r\nHexUpper=0XfF\r\nDollar=$10\r\nWord=abc\r\nPadded= 12 \r\n"
             "Negative=-7\r\nQuoted=\"42\"\r\nBarePrefix=0x\r\nBareDollar=$\r\nShortHex=0x1\r\n"
             "TooBig=99999999999\r\nAllBits=$FFFFFFFF\r\nTrailing=12abc\r\nEmpty=\r\n"
             "Fraction=1.5\r\nSignedHex=0x-1\r\n");
  const struct {
    const char* Key;
    int Expected;
  } cases[] = {
      {"Hex", 31},         {"HexUpper", 255}, {"Dollar", 16},    {"Word", -99},
      {"Padded", 12},      {"Negative", -7},  {"Quoted", 42},    {"BarePrefix", -99},
      {"BareDollar", -99}, {"ShortHex", 1},   {"TooBig", -99},   {"AllBits", -1},
      {"Trailing", -99},   {"Empty", -99},    {"Fraction", -99}, {"SignedHex", -99},
      {"Missing", -99},
  };
  for (const auto& c : cases) EXPECT_EQ(FIni.ReadInteger("S", c.Key, -99), c.Expected) << c.Key;
}

// ReadBool goes through the integer reading. Any nonzero number (2, -1) is true and zero in any
// base is false. Text that is no integer, such as yes, gives whichever default is passed, as the
// paired rows show.
TEST_F(IniCtrlTest, ReadsBooleansAsIntegersElseTheDefault) {
  FDir.Write("Test.ini", "[S]\r\nTwo=2\r\nZero=0\r\nMinus=-1\r\nHexZero=0x0\r\nYes=yes\r\n");
  const struct {
    const char* Key;
    bool Default;
    bool Expected;
  } cases[] = {
      {"Two", false, true},     {"Zero", true, false},     {"Minus", false, true},
      {"HexZero", true, false}, {"Yes", false, false},     {"Yes", true, true},
      {"Missing", true, true},  {"Missing", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FIni.ReadBool("S", c.Key, c.Default), c.Expected) << c.Key << " " << c.Default;
  }
}

// A missing key gives the default, but a present empty value gives "". Blanks and tabs are trimmed
// at both ends. One matching pair of outer quotes, double or single, is removed, and the blanks
// inside them stay. Mismatched, lone or inner quotes are kept. Values are cut to 2047 characters,
// so 3000 x's come back as 2047.
TEST_F(IniCtrlTest, ReadsStringsTrimmedUnquotedAndCutAt2047) {
  const std::string longValue(3000, 'x');
  FDir.Write("Test.ini",
             "[S]\r\nEmpty=\r\nBlanks=  a b \t\r\nDouble=\" padded \"\r\n"
             "Single='x'\r\nMismatch=\"x'\r\nLoneQuote=\"\r\nInner=a\"b\"\r\n"
             "Cyrillic=" +
                 Utf8ToCp1251("Привет, мир") + "\r\nLong=" + longValue + "\r\n");
  const struct {
    const char* Key;
    std::string Expected;
  } cases[] = {
      {"Missing", "0"},
      {"Empty", ""},
      {"Blanks", "a b"},
      {"Double", " padded "},
      {"Single", "x"},
      {"Mismatch", "\"x'"},
      {"LoneQuote", "\""},
      {"Inner", "a\"b\""},
      {"Cyrillic", "Привет, мир"},
      {"Long", std::string(2047, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(FIni.ReadString("S", c.Key, "0"), c.Expected) << c.Key;
}

// Booleans are written as 1/0 and times as h:mm:ss within one day. 25h+10s is written as 1:00:10
// and reads back as 1h+10s, so whole days are dropped. The section header is written once, every
// line ends in CR LF, and Cyrillic text is stored as CP1251 but read back as UTF-8.
TEST_F(IniCtrlTest, WritesTypedValuesAsTheirTextInCp1251WithCrLf) {
  FIni.WriteBool("S", "On", true);
  FIni.WriteBool("S", "Off", false);
  FIni.WriteInteger("S", "Count", -5);
  FIni.WriteTime("S", "Interval", 25h + 10s);
  FIni.WriteString("S", "Name", "Узел учёта");
  EXPECT_EQ(FDir.Read("Test.ini"), "[S]\r\nOn=1\r\nOff=0\r\nCount=-5\r\nInterval=1:00:10\r\nName=" +
                                       Utf8ToCp1251("Узел учёта") + "\r\n");
  EXPECT_TRUE(FIni.ReadBool("S", "On", false));
  EXPECT_FALSE(FIni.ReadBool("S", "Off", true));
  EXPECT_EQ(FIni.ReadInteger("S", "Count", 0), -5);
  EXPECT_EQ(FIni.ReadTime("S", "Interval", 0s), 1h + 10s);
  EXPECT_EQ(FIni.ReadString("S", "Name", ""), "Узел учёта");
}

// A missing key gives the default. A present value that is no time throws EConvertError, whose
// message quotes the trimmed value (' 25:00 ' appears as '25:00') and shows the text in UTF-8.
TEST_F(IniCtrlTest, ReadTimeGivesTheDefaultOrFailsOnTextThatIsNoTime) {
  FDir.Write("Test.ini",
             "[S]\r\nGood=12:30:05\r\nBad= 25:00 \r\nWord=" + Utf8ToCp1251("час") + "\r\n");
  EXPECT_EQ(FIni.ReadTime("S", "Missing", 1h), 1h);
  EXPECT_EQ(FIni.ReadTime("S", "Good", 1h), 12h + 30min + 5s);
  const struct {
    const char* Key;
    const char* Message;
  } failures[] = {{"Bad", "'25:00' is not a valid time"}, {"Word", "'час' is not a valid time"}};
  for (const auto& f : failures) {
    try {
      FIni.ReadTime("S", f.Key, 1h);
      // ADD_FAILURE rather than FAIL, so the loop goes on to the next row.
      ADD_FAILURE() << f.Key << " read without failure";
    } catch (const EConvertError& error) {
      EXPECT_STREQ(error.what(), f.Message);
    }
  }
}

TEST_F(IniCtrlTest, SetIniFileAddsTheExtensionAndTheFolderPartIsDropped) {
  const struct {
    const char* Name;
    const char* IniFile;
    const char* FileInFolder;
  } cases[] = {
      {"Zelvar", "Zelvar.INI", "Zelvar.INI"},
      {"Zelvar.ini", "Zelvar.ini", "Zelvar.ini"},
      {"C:\\Zelvar\\Params.ini", "C:\\Zelvar\\Params.ini", "Params.ini"},
      {"../etc/DataTyp", "../etc/DataTyp.INI", "DataTyp.INI"},
      {"conf.d/Zelvar", "conf.d/Zelvar.INI", "Zelvar.INI"},
      {"", "", "zelvar.INI"},
  };
  for (const auto& c : cases) {
    FIni.SetIniFile(c.Name);
    EXPECT_EQ(FIni.IniFile(), c.IniFile) << c.Name;
    EXPECT_EQ(FIni.FileName(), FDir.File(c.FileInFolder)) << c.Name;
  }
  TIniCtrl windowsNamed(FDir.Path(), "Zelvar.exe");
  windowsNamed.SetIniFile("");
  EXPECT_EQ(windowsNamed.FileName(), FDir.File("Zelvar.INI"));
}

// The file is found by a case-insensitive name match. The write updates ZELVAR.INI in place and
// never creates Zelvar.ini.
TEST_F(IniCtrlTest, FindsAFileWhoseNameDiffersOnlyInCase) {
  FDir.Write("ZELVAR.INI", "[TransferSet]\r\nRecieverCount=3\r\n");
  FIni.SetIniFile("Zelvar.ini");
  EXPECT_EQ(FIni.ReadInteger("TransferSet", "RecieverCount", 0), 3);
  FIni.WriteInteger("TransferSet", "RecieverCount", 4);
  EXPECT_EQ(FDir.Read("ZELVAR.INI"), "[TransferSet]\r\nRecieverCount=4\r\n");
  EXPECT_FALSE(std::filesystem::exists(FDir.File("Zelvar.ini")));
}

// A blank or all-space section means the section named last in any call, read or write, and Common
// before any name. Trace: "" goes to Common, then Main. "  " goes to Main. The read of Other sets
// Other even though it returns the default, so D lands in a new [Other].
TEST_F(IniCtrlTest, BlankSectionMeansThePreviousOneElseCommon) {
  FIni.WriteString("", "A", "1");
  FIni.WriteString("Main", "B", "2");
  FIni.WriteString("  ", "C", "3");
  EXPECT_EQ(FIni.ReadString("Other", "X", "none"), "none");
  FIni.WriteString("", "D", "4");
  EXPECT_EQ(FDir.Read("Test.ini"), "[Common]\r\nA=1\r\n[Main]\r\nB=2\r\nC=3\r\n[Other]\r\nD=4\r\n");
  EXPECT_EQ(FIni.ReadString("Main", "B", ""), "2");
  EXPECT_EQ(FIni.ReadString(" ", "C", ""), "3");
}

// Section and key names match regardless of case for Latin and Cyrillic letters, including Ё/ё. A
// write changes only the value and keeps the file's own spelling of the names.
TEST_F(IniCtrlTest, NamesMatchWithoutRegardToCaseLatinAndCyrillic) {
  FDir.Write("Test.ini", "[1Reciever]\r\nSend=1\r\n[" + Utf8ToCp1251("Параметры") + "]\r\n" +
                             Utf8ToCp1251("Ёмкость") + "=5\r\n");
  EXPECT_TRUE(FIni.ReadBool("1reciever", "SEND", false));
  EXPECT_EQ(FIni.ReadInteger("пАРАМЕТРЫ", "ёМКОСТЬ", 0), 5);
  FIni.WriteBool("1RECIEVER", "send", false);
  FIni.WriteInteger("параметры", "ЁМКОСТЬ", 6);
  EXPECT_EQ(FDir.Read("Test.ini"), "[1Reciever]\r\nSend=0\r\n[" + Utf8ToCp1251("Параметры") +
                                       "]\r\n" + Utf8ToCp1251("Ёмкость") + "=6\r\n");
}

// [A] and [a] count as one name. A read takes x from the first section (1, not 9) but finds z,
// which only the second holds. Writes update or append in the first section only, before its
// trailing blank line. EraseSection removes both sections, that blank line included.
TEST_F(IniCtrlTest, SectionTwiceReadsAndWritesTheFirstAndErasesBoth) {
  FDir.Write("Test.ini", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n[a]\r\nx=9\r\nz=3\r\n");
  EXPECT_EQ(FIni.ReadString("A", "x", ""), "1");
  EXPECT_EQ(FIni.ReadString("A", "z", ""), "3");
  FIni.WriteString("A", "x", "5");
  FIni.WriteString("A", "w", "7");
  EXPECT_EQ(FDir.Read("Test.ini"), "[A]\r\nx=5\r\nw=7\r\n\r\n[B]\r\ny=2\r\n[a]\r\nx=9\r\nz=3\r\n");
  FIni.EraseSection("a");
  EXPECT_EQ(FDir.Read("Test.ini"), "[B]\r\ny=2\r\n");
  EXPECT_EQ(FIni.ReadString("A", "z", "gone"), "gone");
}

// CR and LF in a written value each become a blank. The three breaks here turn into "a  [Evil]
// x=1", so no [Evil] section is created.
TEST_F(IniCtrlTest, LineBreaksInAValueCannotForgeKeysOrSections) {
  FIni.WriteString("S", "k", "a\r\n[Evil]\nx=1");
  EXPECT_EQ(FIni.ReadString("Evil", "x", "none"), "none");
  EXPECT_EQ(FIni.ReadString("S", "k", ""), "a  [Evil] x=1");
}

}  // namespace
