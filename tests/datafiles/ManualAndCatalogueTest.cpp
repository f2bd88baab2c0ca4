/*
 * Tests the СДКУ data file (type 1) and the catalogue types (2 and up while TypeDefs has an entry)
 * as built from manual lines, catalogue entries and scripted server replies, plus the register map
 * line and the day count. Each fixture test fills Rec, Replies, Manual or TypeDefs, calls
 * Writer.BuildDataFile, then compares the staged day.dat with Header plus the values and day.res
 * with CrLfFile. Each value written here is followed by one zero status byte. The map's two hex
 * columns give the value's start and the offset of that status byte.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "DataFileFixture.h"
#include "data/ManualValues.h"

namespace {

class ManualAndCatalogue : public TDataFileFixture {
 protected:
  void SetUp() override {
    TDataFileFixture::SetUp();
    Rec.Transfer.FileName = "day.dat";
    Rec.Transfer.DataType = "1";
    Rec.Transfer.DataRazdel = 4;
  }
};

}  // namespace

// With ',' as the separator, the three lines above EndMgnDataSum give inlet 1,5, outlet 0,5 and
// difference 1 MPa, and the register reply 2,5 is read as a number.
TEST_F(ManualAndCatalogue, ManualLinesWithEveryPlaceholderAndType) {
  SetDecimalSeparator(',');
  Rec.Transfer.DataFileType = 1;
  Rec.ParamType = 0;  // INT1
  Rec.HndEnabled = true;
  Replies["GetAllMgnData"] = "Итог\r\n1,5\r\n0,5\r\n1\r\nEndMgnDataSum\r\n";
  Replies["GetRepData 1 4 0 0"] = "2,5";
  // Manual lines are value;type;name;description. A placeholder in angle brackets takes the time
  // or a pressure, and the кгс/см2 ones are the MPa value times 10,1972. An unknown placeholder,
  // an unknown type or an empty value writes neither bytes nor a map line, while text that is no
  // number writes 0.
  Manual = {
      "<DateTime>;INT4;Время;Текущее время",
      "<Pвх, МПа>;DBL8;Pin;Вход",
      "<Pвх, кгс/см2>;INT2;PinK;Вход кгс",
      "<Pвых, МПа>;FLT4;Pout;Выход",
      "<Pвых, кгс/см2>;INT1;PoutK;Выход кгс",
      "<DP, МПа>;flt4;dP;Перепад",           // type ignores case
      "<dp, кгс/см2>;DBL8;dPK;Перепад кгс",  // so does the placeholder's Latin
      "3,5;INT2;Руч1;Число",
      "abc;INT1;Bad;Не число",
      "<Неизвестно>;INT4;X;Нет такого",  // writes nothing: no map line either
      "7;WORD;Y;Нет такого типа",
      ";INT1;Z;Пусто",
      "1;INT4;ДлинноеИмя;Длинное имя",
  };
  Writer.BuildDataFile(Context());

  // Integer types round halves to even, so 2,5 gives 2 and 3,5 gives 4; 1,5 MPa times 10,1972 is
  // 15,2958, written as 15. The parts add up to 2+5+9+3+5+2+5+9+3+2+5 = 50 bytes, the length
  // passed to Header.
  const std::string data = std::string("\x02\x00", 2) +              // report 2,5 -> 2
                           std::string("\xC9\xAF\x00\x00\x00", 5) +  // 45000,75 days -> 45001
                           std::string("\x00\x00\x00\x00\x00\x00\xF8\x3F\x00", 9) +  // 1,5
                           std::string("\x0F\x00\x00", 3) +               // 15,2958 -> 15
                           std::string("\x00\x00\x00\x3F\x00", 5) +       // 0,5f
                           std::string("\x05\x00", 2) +                   // 5,0986 -> 5
                           std::string("\x00\x00\x80\x3F\x00", 5) +       // 1,0f
                           DoubleBytes(10.1972) + std::string(1, '\0') +  // 1 x 10,1972
                           std::string("\x04\x00\x00", 3) +               // 3,5 -> 4
                           std::string("\x00\x00", 2) +                   // no number -> 0
                           std::string("\x01\x00\x00\x00\x00", 5);
  EXPECT_EQ(Staged("day.dat"), Header(7, 0, 50) + data);

  // Offsets run on without gaps: the register value sits at 0 with its status at 1, and Время
  // takes 2..5 with its status at 6, so Pin starts at 7. Names longer than eight characters are
  // cut, as ДлинноеИмя becomes ДлинноеИ.
  const std::string o = ", СИКН №:";
  EXPECT_EQ(Staged("day.res"),
            CrLfFile({
                "7",
                "SYS",
                "",
                "",
                "",
                "T_1_4_0_ ,INT1,000000,000100" + o + "Температура нефти линия1 суточные0",
                "Время ,INT4,000200,000600" + o + "Текущее время",
                "Pin ,DBL8,000700,000F00" + o + "Вход",
                "PinK ,INT2,001000,001200" + o + "Вход кгс",
                "Pout ,FLT4,001300,001700" + o + "Выход",
                "PoutK ,INT1,001800,001900" + o + "Выход кгс",
                "dP ,FLT4,001A00,001E00" + o + "Перепад",
                "dPK ,DBL8,001F00,002700" + o + "Перепад кгс",
                "Руч1 ,INT2,002800,002A00" + o + "Число",
                "Bad ,INT1,002B00,002C00" + o + "Не число",
                "ДлинноеИ ,INT4,002D00,003100" + o + "Длинное имя",
            }));
}

// All three pressures must come out as 0 for a reply with no end mark, one whose mark has only
// three lines above it, and an empty one. After the 16-byte header come the INT4 register value 1
// and three INT1 zeros, each with its status byte, 11 bytes in all.
TEST_F(ManualAndCatalogue, PressuresWithoutEndMarkAreZero) {
  struct TCase {
    const char* Mgn;
  };
  const TCase cases[] = {
      {"1.5\r\n0.5\r\n1\r\n"},               // no end mark
      {"1.5\r\n0.5\r\n1\r\nEndMgnDataSum"},  // the mark too high up
      {""},
  };
  Rec.Transfer.DataFileType = 1;
  Rec.ParamType = 2;
  Rec.HndEnabled = true;
  Replies["GetRepData 1 4 0 0"] = "1";
  Manual = {"<Pвх, кгс/см2>;INT1;a;b", "<Pвых, МПа>;INT1;a;b", "<DP, МПа>;INT1;a;b"};
  for (const auto& c : cases) {
    Replies["GetAllMgnData"] = c.Mgn;
    Writer.BuildDataFile(Context());
    EXPECT_EQ(Staged("day.dat").substr(16),
              std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 11))
        << c.Mgn;
  }
}

// Only the type set last, 3, counts: it selects TypeDefs[1], as type 2 would select TypeDefs[0].
// Each non-empty line;section;record;parameter entry becomes one GetRepData request in order, the
// empty entry is skipped, and DataType is never asked for.
TEST_F(ManualAndCatalogue, CatalogueTypeFileAndMap) {
  Rec.Transfer.DataFileType = 2;
  Rec.Transfer.DataType = "9;9";  // not used by a catalogue type
  Rec.ParamType = 4;              // DBL8
  Rec.HndEnabled = true;
  Manual = {"<Pвых, МПа>;INT2;Pout;Выход"};
  // The end mark is matched regardless of case; the three lines above it give inlet 0, outlet 1.4
  // and difference 0.
  Replies["GetAllMgnData"] = "a\r\nb\r\n0\r\n1.4\r\n0\r\nENDMGNDATASUM\r\n";
  TypeDefs = {{"0;0;0;0"}, {"1;4;0;3", "", "2;4;-1;10", "1;4;0;11"}};
  Replies["GetRepData 1 4 0 3"] = "850.25\r\n";
  Replies["GetRepData 2 4 -1 10"] = "86400";
  Replies["GetRepData 1 4 0 11"] = "5";
  Rec.Transfer.DataFileType = 3;
  Writer.BuildDataFile(Context());

  EXPECT_EQ(Requests, (std::vector<std::string>{"GetAllMgnData", "GetRepData 1 4 0 3",
                                                "GetRepData 2 4 -1 10", "GetRepData 1 4 0 11"}));
  // 850.25 = 0x408A920000000000; 86400 = 0x15180; parameter 11 writes nothing;
  // the outlet pressure 1.4 as INT2 is 1.
  EXPECT_EQ(Staged("day.dat"),
            Header(7, 0, 17) + std::string("\x00\x00\x00\x00\x00\x92\x8A\x40\x00", 9) +
                std::string("\x80\x51\x01\x00\x00", 5) + std::string("\x01\x00\x00", 3));
  // The manual line follows the catalogue values. The second entry's record -1 shows in its name
  // and description, and its operating time is INT4 although ParamType asks for DBL8.
  EXPECT_EQ(Staged("day.res"),
            CrLfFile({"7", "SYS", "", "", "",
                      "D_1_4_0_ ,DBL8,000000,000800, СИКН №:Плотность нефти линия1 суточные0",
                      "Tr2_4_-1 ,INT4,000900,000D00, СИКН №:Время работы линия2 суточные-1",
                      "Pout ,INT2,000E00,001000, СИКН №:Выход"}));
}

// A stored type the catalogue no longer has (DataTyp.ini shortened) is written
// as the СДКУ file, and the receiver keeps its stored type for later.
TEST_F(ManualAndCatalogue, ATypeBeyondTheCatalogueIsWrittenAsTheSDKUFile) {
  Rec.Transfer.DataFileType = 4;
  Replies["GetAllMgnData"] = "";
  Replies["GetRepData 1 4 0 0"] = "2";
  TypeDefs = {{"1;4;0;3"}};
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Rec.Transfer.DataFileType, 4);
  Rec.Transfer.DataFileType = 1;
  const std::string written = Staged("day.dat");
  // Clearing the staging folder makes the type 1 build the only source of the files checked next.
  std::filesystem::remove_all(Dir.File("Send"));
  Writer.BuildDataFile(Context());
  // The same bytes but for the file's sequence number, which each build counts.
  EXPECT_EQ(Staged("day.dat").substr(2), written.substr(2));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("Send/3/day.res")));
}

// Addresses print as four hex digits followed by 00, and the end is the start plus the size: 1 for
// INT1, 2 for INT2, 4 for INT4 and FLT4. Parameter 10 prints INT4 whatever the type, type 7 prints
// NONE with size 0, and a nine-character identifier such as Qv3_1_123 gets no padding space.
TEST(RegisterLine, IdentifierAndTags) {
  struct TCase {
    int Line, Razdel, Page, Param, Address, ParamType;
    const char* Expected;
  };
  const TCase cases[] = {
      {1, 4, 0, 0, 0, 3, "T_1_4_0_ ,FLT4,000000,000400, СИКН №:Температура нефти линия1 суточные0"},
      {12, 5, 34, 6, 0x2A, 0,
       "Qm125_34 ,INT1,002A00,002B00, СИКН №:Расход массовый линия12 месячные34"},
      {3, 1, 123, 5, 0x10, 1,
       "Qv3_1_123,INT2,001000,001200, СИКН №:Расход объемный линия3 минутные123"},
      {3, 6, 0, 10, 0xFFFA, 4,
       "Tr3_6_0_ ,INT4,FFFA00,FFFE00, СИКН №:Время работы линия3 накопленные0"},
      {0, 3, 7, 7, 5, 7, "V_0_3_7_ ,NONE,000500,000500, СИКН №:Объем нефти линия0 сменные7"},
      {0, 2, 1, 9, 0x123, 2,
       "M_0_2_1_ ,INT4,012300,012700, СИКН №:Масса нефти линия0 двухчасовые1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        FormatRegisterLine(c.Line, c.Razdel, c.Page, c.Param, c.Address, c.ParamType, "СИКН №"),
        c.Expected);
  }
}

// TZ UTC-3 in POSIX form puts local time three hours ahead of UTC, so the first point is 15:00
// local, 0,625 of a day, on day 36526. The second is the local midnight the count starts from, day
// 0.
TEST(DayCount, LocalDateAndTimeSince1899) {
  // The old zone is restored at the end, and tzset follows each change so the C library reads the
  // new zone.
  const char* oldZone = std::getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  ::setenv("TZ", "UTC-3", 1);  // three hours east, as the station's clock
  ::tzset();
  using namespace std::chrono;
  const auto noonUtc = sys_days{year{2000} / January / 1} + hours{12};
  EXPECT_DOUBLE_EQ(DayCount(noonUtc), 36526.625);
  EXPECT_DOUBLE_EQ(DayCount(sys_days{year{1899} / December / 29} + hours{21}), 0);
  if (oldZone)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}
