// A whole run of the window's logic against the substitute server: start-up
// connects, every kind of receiver stages its files, shut-down leaves the
// server; the files hold what the server answers to the same requests.
#include "data/ManualValues.h"
#include "integration/StationFixture.h"

namespace {

// Params.ini in the form "value;type;short name;description"; a value in angle brackets is a
// placeholder. In the text file each placeholder prints as 0. In the СДКУ map, parameters 5 and 6
// write nothing.
const char* const kManual =
    "[MainParam]\r\nParamCount=6\r\n"
    "1Param=12,5;FLT4;Темп;Температура воздуха\r\n"
    "2Param=<Pвх, МПа>;DBL8;Pвх;Давление на входе\r\n"
    "3Param=<DateTime>;INT4;Время;Текущее время\r\n"
    "4Param=7;INT2;Счетчик;Число замеров\r\n"
    "5Param=<Нет такого>;INT4;Пусто;Ничего не пишет\r\n"
    "6Param=5;TXT;Текст;Неизвестный тип\r\n";

// DataTyp.ini with five catalogue lines. Each non-empty line's four numbers become one
// "GetRepData" request, in the same order. The empty second line is skipped, and the last line
// asks parameter 99.
const char* const kCatalogue =
    "[MainData]\r\nDataTypCount=1\r\n"
    "[1Data]\r\nName=Тип1\r\nCount=5\r\n"
    "1DType=1;4;0;0\r\n2DType=\r\n3DType=2;4;1;10\r\n4DType=0;0;0;9\r\n5DType=4;5;2;99\r\n";

class DataFilesRun : public TStationFixture {
 protected:
  // StartBus comes after the base SetUp, which sets the decimal separator to ','; the sim is
  // started with that separator too.
  void SetUp() override {
    TStationFixture::SetUp();
    StartBus();
    WriteIni("Params.ini", kManual);
    WriteIni("DataTyp.ini", kCatalogue);
    // Four receivers. WriteSettings adds "Interval=1:00:00" to each, because none gives an
    // interval.
    WriteSettings({
        // 1: the text file of a list of lines, with the manual block.
        {{"FileName", "day.txt"},
         {"DataType", "1;3"},
         {"DataRazdel", "4"},
         {"DataPage", "2"},
         {"DataParam", "9"},
         {"HndEnabled", "1"}},
        // 2: СДКУ, one value as FLT4, with the manual records.
        {{"FileName", "sdku.dat"},
         {"DataType", "2"},
         {"DataRazdel", "4"},
         {"DataPage", "1"},
         {"DataParam", "3"},
         {"DataFileType", "1"},
         {"ParamType", "3"},
         {"SNV", "300"},
         {"HndEnabled", "1"}},
        // 3: СДКУ, all records and parameters of a line as DBL8, by FTP.
        {{"FileName", "blk.dat"},
         {"DataType", "3"},
         {"DataRazdel", "3"},
         {"DataPage", "-1"},
         {"DataParam", "-1"},
         {"DataFileType", "1"},
         {"ParamType", "4"},
         {"SNV", "5"},
         {"FTPEnabled", "1"},
         {"FTPHost", "127.0.0.1"}},
        // 4: the catalogue type as INT2.
        {{"FileName", "cat.bin"}, {"DataFileType", "2"}, {"ParamType", "1"}, {"SNV", "9"}},
    });
  }
};

TEST_F(DataFilesRun, EveryReceiverStagesWhatTheServerAnswersAndTheLogFramesTheServerLink) {
  Form.FormCreate();
  ASSERT_TRUE(Form.ServerConnected());
  // The day count written for the <DateTime> placeholder is taken during the builds, so it must
  // equal the count before or the count after them.
  const double before = DayCount(std::chrono::system_clock::now());
  for (int n = 1; n <= 4; ++n) Form.BuildDataFile(n);
  const double after = DayCount(std::chrono::system_clock::now());

  // Log: the server line follows the start line.
  {
    const auto lines = Form.LBLog().Lines();
    const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("* ") && line.ends_with(" Начало работы.");
    });
    const auto server = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.ends_with(" Сервер подключен.");
    });
    ASSERT_NE(start, lines.end());
    ASSERT_NE(server, lines.end());
    EXPECT_LT(start, server);
    // Server lines are indented with two spaces, while the start line begins with "* ".
    EXPECT_TRUE(server->starts_with("  ")) << *server;
  }

  // 1: each code's reply, then the manual values as numbers (placeholders 0).
  EXPECT_EQ(StagedNames(1), std::vector<std::string>{"day.txt"});
  // One entry per code of DataType "1;3", then the Params block in the order of kManual.
  std::vector<std::string> text = {Ask("GetRepData 1 4 2 9"),
                                   Ask("GetRepData 3 4 2 9"),
                                   "Params",
                                   "12,5",
                                   "0",
                                   "0",
                                   "7",
                                   "0",
                                   "5",
                                   "EndParams"};
  EXPECT_EQ(StagedLines(1, "day.txt"), text);
  // StagedLines drops line ends, so the final CRLF is checked on the raw text.
  EXPECT_TRUE(Staged(1, "day.txt").ends_with("EndParams\r\n"));

  // 2: one value and the manual records; the day count is the only value
  // that depends on the moment, so it is checked against the moments around.
  const std::vector<std::string> mgn = SplitLines(Ask("GetAllMgnData"));
  const auto end = KeyLine(mgn, "EndMgnDataSum");
  // At least 4, so the value three lines above the end key has an index of 1 or more.
  ASSERT_TRUE(end && *end >= 4);
  const double inlet = StrToFloat(mgn[*end - 3]);
  EXPECT_EQ(StagedNames(2), (std::vector<std::string>{"sdku.dat", "sdku.res"}));
  {
    const std::string data = Staged(2, "sdku.dat");
    const std::string head = ValueRecord(3, StrToFloat(Ask("GetRepData 2 4 1 3"))) +
                             ValueRecord(3, 12.5) + ValueRecord(4, inlet);
    const std::string tail = ValueRecord(1, 7);
    // Worked sizes: FLT4 record 5, FLT4 record 5 and DBL8 record 9 make a head of 19. The time is
    // 5 bytes and the INT2 tail is 3, so length is 27 and the file is 43 bytes.
    const std::size_t length = head.size() + 5 + tail.size();
    ASSERT_EQ(data.size(), 16 + length);
    // SNV 300 fits the one-byte header field as 300 − 256 = 44. The sequence byte is 0 on the
    // first build.
    EXPECT_EQ(data.substr(0, 16), Header(44, 0, length));
    EXPECT_EQ(data.substr(16, head.size()), head);
    const std::string time = data.substr(16 + head.size(), 5);
    EXPECT_TRUE(time == ValueRecord(2, before) || time == ValueRecord(2, after));
    EXPECT_EQ(data.substr(16 + head.size() + 5), tail);

    const auto map = StagedLines(2, "sdku.res");
    // Five heading lines, the receiver's own value and the four manual parameters that have a
    // binary type.
    ASSERT_EQ(map.size(), 5u + 1 + 4);
    EXPECT_EQ(std::vector<std::string>(map.begin(), map.begin() + 5),
              (std::vector<std::string>{"44", "Тест-система", "", "", ""}));
    // Each address field spans start..start+size, and the next record starts one status byte
    // later. So FLT4 runs 0..4, the next FLT4 runs 5..9, DBL8 runs 0x0A..0x12, INT4 runs
    // 0x13..0x17 and INT2 runs 0x18..0x1A.
    EXPECT_EQ(map[5], "D_2_4_1_ ,FLT4,000000,000400, СИКН №:Плотность нефти линия2 суточные1");
    EXPECT_EQ(map[6], "Темп ,FLT4,000500,000900, СИКН №:Температура воздуха");
    EXPECT_EQ(map[7], "Pвх ,DBL8,000A00,001200, СИКН №:Давление на входе");
    EXPECT_EQ(map[8], "Время ,INT4,001300,001700, СИКН №:Текущее время");
    EXPECT_EQ(map[9], "Счетчик ,INT2,001800,001A00, СИКН №:Число замеров");
  }

  // 3: the fixed names of an FTP receiver; three records of eleven values.
  EXPECT_EQ(StagedNames(3), (std::vector<std::string>{"FTP.dat", "FTP.res"}));
  {
    const std::vector<std::string> reply = SplitLines(Ask("GetRepData 3 3 -1 -1"));
    std::string values;
    for (int page = 0; page < 3; ++page) {
      // Each page block has a key line; its ten values start three lines below it, and its seconds
      // value sits at key+13.
      const auto key = KeyLine(reply, "RepData_Prbr3_Razd3_Page" + std::to_string(page) + ":");
      ASSERT_TRUE(key) << page;
      for (std::size_t k = 0; k < 10; ++k)
        values += ValueRecord(4, StrToFloat(reply[*key + 3 + k]));
      values += TimeRecord(reply[*key + 13]);
    }
    // ParamType 4 stores each of the ten values as DBL8, and SNV 5 goes to the header.
    EXPECT_EQ(Staged(3, "FTP.dat"), Header(5, 0, values.size()) + values);

    const auto map = StagedLines(3, "FTP.res");
    // Five heading lines plus 3 pages × 11 entries.
    ASSERT_EQ(map.size(), 5u + 33);
    EXPECT_EQ(map[0], "5");
    int address = 0;
    for (std::size_t i = 5; i < map.size(); ++i) {
      // Within a page, offset 10 is the INT4 time. One page takes 10 × 9 + 5 = 95 bytes, so page 1
      // starts at 0x5F, and page 0's time spans 0x5A..0x5E.
      const bool time = (i - 5) % 11 == 10;
      const int size = time ? 4 : 8;
      EXPECT_NE(map[i].find((time ? ",INT4," : ",DBL8,") + AddressField(address, size)),
                std::string::npos)
          << "map line " << i << ": " << map[i];
      address += size + 1;
    }
    // 3 × 95 = 285 bytes, so the map covers the data area exactly.
    EXPECT_EQ(address, static_cast<int>(values.size())) << "the map walks the whole data area";
    EXPECT_EQ(map[5], "T_3_3_0_ ,DBL8,000000,000800, СИКН №:Температура нефти линия3 сменные0");
    EXPECT_EQ(map[15], "Tr3_3_0_ ,INT4,005A00,005E00, СИКН №:Время работы линия3 сменные0");
    EXPECT_TRUE(map[16].starts_with("T_3_3_1_ ,DBL8,005F00,")) << map[16];
  }

  // 4: a request per non-empty catalogue line; parameter 99 writes nothing.
  EXPECT_EQ(StagedNames(4), (std::vector<std::string>{"cat.bin", "cat.res"}));
  {
    EXPECT_EQ(Ask("GetRepData 4 5 2 99"), "");
    const std::string values = ValueRecord(1, StrToFloat(Ask("GetRepData 1 4 0 0"))) +
                               TimeRecord(Ask("GetRepData 2 4 1 10")) +
                               ValueRecord(1, StrToFloat(Ask("GetRepData 0 0 0 9")));
    // With ParamType 1 the values are INT2 (3 bytes each), and the time record is 5 bytes: 11
    // bytes in all. That gives the map ranges 0..2, 3..7 and 8..0x0A.
    EXPECT_EQ(Staged(4, "cat.bin"), Header(9, 0, values.size()) + values);
    EXPECT_EQ(StagedLines(4, "cat.res"),
              (std::vector<std::string>{
                  "9", "Тест-система", "", "", "",
                  "T_1_4_0_ ,INT2,000000,000200, СИКН №:Температура нефти линия1 суточные0",
                  "Tr2_4_1_ ,INT4,000300,000700, СИКН №:Время работы линия2 суточные1",
                  "M_0_0_0_ ,INT2,000800,000A00, СИКН №:Масса нефти линия0 текущие0"}));
  }

  // A second round advances the sequence byte of the binary files only.
  for (int n = 1; n <= 4; ++n) Form.BuildDataFile(n);
  // The second header byte, 0 after the first round, is 1 after the second.
  EXPECT_EQ(Staged(3, "FTP.dat")[1], 1);
  EXPECT_EQ(Staged(4, "cat.bin")[1], 1);

  Form.FormClose();
  // Log.txt is CP1251 on disk and is converted before it is compared with UTF-8 literals.
  const std::vector<std::string> log = SplitLines(Cp1251ToUtf8(Dir.Read("Log.txt")));
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(log.back().starts_with("* ") && log.back().ends_with(" Завершение работы."))
      << log.back();
  // FormClose writes the server disconnect line just before the closing line.
  const std::string& left = log[log.size() - 2];
  EXPECT_TRUE(left.starts_with("  ") && left.ends_with(" Сервер отключен.")) << left;
  EXPECT_FALSE(Form.AutoVak1().Connected());
  EXPECT_GT(ServerPid(), 0) << "leaving the server does not stop it";
}

}  // namespace
