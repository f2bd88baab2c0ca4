/*
 * Tests the СДКУ data file, type 1, named day.dat by the fixture. Each build asks GetAllMgnData,
 * then GetRepData for each line code in DataType, and writes each value after the 16-byte header
 * as a little-endian number of ParamType plus a status byte, with one day.res map line per value.
 * Tests vary the code list, section, record and parameter, and check the bytes, the map and
 * FileSeq, which each build writes into the header and then advances.
 */
#include "DataFileFixture.h"

namespace {

// Only answers the GetAllMgnData request each build makes; no test here enables manual lines, so
// these pressures are never written.
const std::string kMgn = "Сумма\r\n1.5\r\n0.5\r\n1\r\nEndMgnDataSum\r\n";

class SDKUFile : public TDataFileFixture {
 protected:
  void SetUp() override {
    TDataFileFixture::SetUp();
    Rec.Transfer.FileName = "day.dat";
    Rec.Transfer.DataFileType = 1;
    Replies["GetAllMgnData"] = kMgn;
  }
};

// Two blocks of line 2, current section, all records and all parameters.
std::string TwoBlockReply() {
  // Each block is a key line ending in _PageN:, two title lines, then the values of parameters 0
  // to 10, the last being the operating time. The second key is in lower case, so keys must match
  // regardless of case.
  return "RepData_Prbr2_Razd0_Page0:\r\nЛиния 2\r\nТекущие\r\n"
         "0.5\r\n1.5\r\n2.5\r\n3.5\r\n4\r\n5\r\n6\r\n7\r\n8\r\n-9\r\n3600\r\n"
         "repdata_prbr2_razd0_page1:\r\nЛиния 2\r\nТекущие\r\n"
         "100\r\n101\r\n102\r\n103\r\n104\r\n105\r\n106\r\n107\r\n108\r\n70000\r\n7200\r\n";
}

}  // namespace

// One code, record 0 and parameter 0 give one request and one FLT4 value with its status byte, 5
// bytes.
TEST_F(SDKUFile, SingleValueFileAndMap) {
  Rec.Transfer.DataType = "3";
  Rec.Transfer.DataRazdel = 4;
  Rec.ParamType = 3;  // FLT4
  Replies["GetRepData 3 4 0 0"] = "12.5";
  Writer.BuildDataFile(Context());

  EXPECT_EQ(Requests, (std::vector<std::string>{"GetAllMgnData", "GetRepData 3 4 0 0"}));
  // 12.5 as IEEE single is 0x41480000.
  EXPECT_EQ(Staged("day.dat"), Header(7, 0, 5) + std::string("\x00\x00\x48\x41\x00", 5));
  EXPECT_EQ(Staged("day.res"),
            CrLfFile({"7", "SYS", "", "", "",
                      "T_3_4_0_ ,FLT4,000000,000400, СИКН №:Температура нефти линия3 суточные0"}));
  // The build wrote sequence 0 in the header and left the counter at 1.
  EXPECT_EQ(FileSeq, 1);
}

// Record -1 and parameter -1 take every block and every parameter: ten INT2 values of 3 bytes and
// the INT4 operating time of 5 bytes make 35 bytes a block, 70 for two.
TEST_F(SDKUFile, BlockModeTwoRecordsAllParameters) {
  Rec.Transfer.DataType = "2";
  Rec.Transfer.DataRazdel = 0;
  Rec.Transfer.DataPage = -1;
  Rec.Transfer.DataParam = -1;
  Rec.ParamType = 1;  // INT2
  // The header carries 9 and the counter ends at 10.
  FileSeq = 9;
  Replies["GetRepData 2 0 -1 -1"] = TwoBlockReply();
  Writer.BuildDataFile(Context());

  // Halves go to even; -9 and 70000 keep their low 16 bits; the operating
  // time is INT4 whatever the type.
  const std::string block0 = std::string("\x00\x00\x00\x02\x00\x00\x02\x00\x00\x04\x00\x00", 12) +
                             std::string("\x04\x00\x00\x05\x00\x00\x06\x00\x00\x07\x00\x00", 12) +
                             std::string("\x08\x00\x00\xF7\xFF\x00", 6) +
                             std::string("\x10\x0E\x00\x00\x00", 5);
  // Here 70000 is 0x11170, so 0x1170 remains, and 7200 is 0x1C20; in block 0, -9 became 0xFFF7 and
  // 3600 became 0x0E10.
  const std::string block1 = std::string("\x64\x00\x00\x65\x00\x00\x66\x00\x00\x67\x00\x00", 12) +
                             std::string("\x68\x00\x00\x69\x00\x00\x6A\x00\x00\x6B\x00\x00", 12) +
                             std::string("\x6C\x00\x00\x70\x11\x00", 6) +
                             std::string("\x20\x1C\x00\x00\x00", 5);
  EXPECT_EQ(Staged("day.dat"), Header(7, 9, 70) + block0 + block1);

  // Each block's record number becomes the page in names and descriptions, and the address columns
  // run on across both blocks.
  const std::string tail = ", СИКН №:";
  EXPECT_EQ(
      Staged("day.res"),
      CrLfFile({
          "7",
          "SYS",
          "",
          "",
          "",
          "T_2_0_0_ ,INT2,000000,000200" + tail + "Температура нефти линия2 текущие0",
          "Dv2_0_0_ ,INT2,000300,000500" + tail + "Давление линия2 текущие0",
          "Vs2_0_0_ ,INT2,000600,000800" + tail + "Вязкость нефти линия2 текущие0",
          "D_2_0_0_ ,INT2,000900,000B00" + tail + "Плотность нефти линия2 текущие0",
          "D22_0_0_ ,INT2,000C00,000E00" + tail + "Плотность нефти приведенная линия2 текущие0",
          "Qv2_0_0_ ,INT2,000F00,001100" + tail + "Расход объемный линия2 текущие0",
          "Qm2_0_0_ ,INT2,001200,001400" + tail + "Расход массовый линия2 текущие0",
          "V_2_0_0_ ,INT2,001500,001700" + tail + "Объем нефти линия2 текущие0",
          "V22_0_0_ ,INT2,001800,001A00" + tail + "Объем нефти приведенный линия2 текущие0",
          "M_2_0_0_ ,INT2,001B00,001D00" + tail + "Масса нефти линия2 текущие0",
          "Tr2_0_0_ ,INT4,001E00,002200" + tail + "Время работы линия2 текущие0",
          "T_2_0_1_ ,INT2,002300,002500" + tail + "Температура нефти линия2 текущие1",
          "Dv2_0_1_ ,INT2,002600,002800" + tail + "Давление линия2 текущие1",
          "Vs2_0_1_ ,INT2,002900,002B00" + tail + "Вязкость нефти линия2 текущие1",
          "D_2_0_1_ ,INT2,002C00,002E00" + tail + "Плотность нефти линия2 текущие1",
          "D22_0_1_ ,INT2,002F00,003100" + tail + "Плотность нефти приведенная линия2 текущие1",
          "Qv2_0_1_ ,INT2,003200,003400" + tail + "Расход объемный линия2 текущие1",
          "Qm2_0_1_ ,INT2,003500,003700" + tail + "Расход массовый линия2 текущие1",
          "V_2_0_1_ ,INT2,003800,003A00" + tail + "Объем нефти линия2 текущие1",
          "V22_0_1_ ,INT2,003B00,003D00" + tail + "Объем нефти приведенный линия2 текущие1",
          "M_2_0_1_ ,INT2,003E00,004000" + tail + "Масса нефти линия2 текущие1",
          "Tr2_0_1_ ,INT4,004100,004500" + tail + "Время работы линия2 текущие1",
      }));
  EXPECT_EQ(FileSeq, 10);
}

// With one parameter over all records, the writer takes that parameter's line from each block and
// writes only it.
TEST_F(SDKUFile, BlockModeWithOneParameterReadsItsLine) {
  struct TCase {
    int Param;
    int ParamType;
    std::string Data;  // both blocks
  };
  // As INT1, -9 and 70000 keep only their low byte, 0xF7 and 0x70. Type 7 writes just the status
  // byte per block, and parameter 11 has no line, so the data length is 0.
  const TCase cases[] = {
      {10, 4, std::string("\x10\x0E\x00\x00\x00\x20\x1C\x00\x00\x00", 10)},  // always INT4
      {9, 0, std::string("\xF7\x00\x70\x00", 4)},                            // INT1 low bytes
      {2, 7, std::string("\x00\x00", 2)},  // unknown type: status bytes only
      {11, 4, ""},                         // no such parameter
  };
  Rec.Transfer.DataType = "2";
  Rec.Transfer.DataPage = -1;
  for (const auto& c : cases) {
    Rec.Transfer.DataParam = c.Param;
    Rec.ParamType = c.ParamType;
    Replies["GetRepData 2 0 -1 " + std::to_string(c.Param)] = TwoBlockReply();
    Writer.BuildDataFile(Context());
    const auto length = static_cast<std::uint16_t>(c.Data.size());
    // The header's sequence is FileSeq - 1 because the build advances the counter after writing
    // it.
    EXPECT_EQ(Staged("day.dat"), Header(7, FileSeq - 1, length) + c.Data)
        << "parameter " << c.Param;
  }
}

// Each code gets its own request and only the first line of its reply is used. Parameter 10 is the
// operating time, so 60 and 120 are written as INT4, 0x3C and 0x78.
TEST_F(SDKUFile, ListOfCodesTakesEachCodesFirstLine) {
  Rec.Transfer.DataType = "1;2";
  Rec.Transfer.DataParam = 10;
  Replies["GetRepData 1 0 0 10"] = "60\r\nlater line";
  Replies["GetRepData 2 0 0 10"] = "120";
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Staged("day.dat"),
            Header(7, 0, 10) + std::string("\x3C\x00\x00\x00\x00\x78\x00\x00\x00\x00", 10));
  // A list names its lines by position.
  const std::string map = Staged("day.res");
  // The map's bytes are CP1251, hence the conversion; the lines carry positions 0 and 1 in place
  // of the codes 1 and 2.
  EXPECT_NE(map.find(Utf8ToCp1251("Tr0_0_0_ ,INT4,000000,000400, СИКН №:Время работы линия0 "
                                  "текущие0\r\nTr1_0_0_ ,INT4,000500,000900")),
            std::string::npos);
}

// The sequence byte at offset 1 goes 253, 254, then 0, passing over 255, and the counter is left
// at 1.
TEST_F(SDKUFile, SequenceByteSkips255) {
  Rec.Transfer.DataType = "1";
  Replies["GetRepData 1 0 0 0"] = "1";
  FileSeq = 253;
  std::vector<int> written;
  for (int i = 0; i < 3; ++i) {
    Writer.BuildDataFile(Context());
    written.push_back(static_cast<unsigned char>(Staged("day.dat")[1]));
  }
  EXPECT_EQ(written, (std::vector<int>{253, 254, 0}));
  EXPECT_EQ(FileSeq, 1);
}
