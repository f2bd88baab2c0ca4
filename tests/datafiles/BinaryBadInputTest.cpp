/*
 * Tests that a failed build of receiver 3's binary data file leaves the staged day.dat and its
 * day.res map exactly as they were and no temporary file behind. Failures include bad values,
 * short blocks, oversized replies, a lost server and an unwritable target. The fixture's server
 * answers from Replies, keyed by command text. Each case sets the page, parameter, replies and
 * manual list. It then checks the staged files, the folder listing and whether the file sequence
 * number advanced.
 */
#include "DataFileFixture.h"

namespace {

// A block is a key line, two header lines and valueLines value lines. Block(key, 11) gives 14
// lines, and the "short block" case uses 10 value lines.
std::string Block(const std::string& key, int valueLines) {
  std::string text = key + "\r\nh1\r\nh2\r\n";
  for (int i = 0; i < valueLines; ++i) text += "1\r\n";
  return text;
}

class BinaryBadInput : public TDataFileFixture {
 protected:
  void SetUp() override {
    TDataFileFixture::SetUp();
    Rec.Transfer.FileName = "day.dat";
    Rec.Transfer.DataFileType = 1;
    Rec.Transfer.DataType = "1";
    Rec.HndEnabled = true;
    Replies["GetAllMgnData"] = "x\r\n1\r\n2\r\n3\r\nEndMgnDataSum";
  }
};

}  // namespace

// A write that ends on bad data leaves the previous complete file and map in
// place and no temporary file behind; the failure reaches the caller.
TEST_F(BinaryBadInput, FailedWriteKeepsThePreviousFile) {
  std::string million;
  // i advances by 14 per block, so about 71,429 blocks of 14 lines make roughly a million lines.
  for (int i = 0; i < 1000000; i += 14)
    million += Block("RepData_Prbr1_Razd0_Page" + std::to_string(i / 14) + ":", 11);
  struct TCase {
    const char* Name;
    int Page, Param;
    std::string Reply;
    std::string Mgn;
    std::vector<std::string> Manual;
    bool Throws;
    bool SequenceAdvances;
  };
  const std::string mgn = "x\r\n1\r\n2\r\n3\r\nEndMgnDataSum";
  const TCase cases[] = {
      {"empty reply", 0, 0, "", mgn, {}, false, false},
      {"value abc", 0, 0, "abc", mgn, {}, true, true},
      {"value 1e400", 0, 0, "1e400", mgn, {}, true, true},
      {"operating time 1.5", 0, 10, "1.5", mgn, {}, true, true},
      {"operating time beyond 32 bits", 0, 10, "4294967296", mgn, {}, true, true},
      {"1e300 as an integer", 0, 0, "1e300", mgn, {}, true, true},
      {"short block", -1, -1, Block("RepData_Prbr1_Razd0_Page0:", 10), mgn, {}, true, true},
      {"short second block",
       -1,
       3,
       Block("RepData_Prbr1_Razd0_Page0:", 11) + "RepData_Prbr1_Razd0_Page1:\r\nh\r\nh",
       mgn,
       {},
       true,
       true},
      {"pressure abc",
       0,
       0,
       "1",
       "x\r\nabc\r\n2\r\n3\r\nEndMgnDataSum",
       {"<Pвх, МПа>;INT1;a;b"},
       true,
       true},
      {"million lines overflow the length field", -1, -1, million, mgn, {}, true, true},
  };
  Rec.ParamType = 0;
  for (const auto& c : cases) {
    // Both staged files are reset for every case, so each one is checked against the same starting
    // folder.
    Dir.Write("Send/3/day.dat", "previous");
    Dir.Write("Send/3/day.res", "previous map");
    // Every case except the empty reply expects the sequence to move from 5 to 6 even though the
    // build fails.
    FileSeq = 5;
    Rec.Transfer.DataPage = c.Page;
    Rec.Transfer.DataParam = c.Param;
    Manual = c.Manual;
    Replies["GetAllMgnData"] = c.Mgn;
    // The reply key is "GetRepData 1 0 <page> <param>"; for a page of -1 the key contains "-1".
    Replies["GetRepData 1 0 " + std::to_string(c.Page) + " " + std::to_string(c.Param)] = c.Reply;
    if (c.Throws) {
      EXPECT_ANY_THROW(Writer.BuildDataFile(Context())) << c.Name;
    } else {
      EXPECT_NO_THROW(Writer.BuildDataFile(Context())) << c.Name;
    }
    EXPECT_EQ(Staged("day.dat"), "previous") << c.Name;
    // The map keeps describing the file that stays.
    EXPECT_EQ(Staged("day.res"), "previous map") << c.Name;
    // Exactly these two names are expected, so any temporary file left behind fails the check.
    EXPECT_EQ(StagedNames(), (std::vector<std::string>{"day.dat", "day.res"})) << c.Name;
    EXPECT_EQ(FileSeq, c.SequenceAdvances ? 6 : 5) << c.Name;
  }
}

TEST_F(BinaryBadInput, LostServerTouchesNothing) {
  Dir.Write("Send/3/day.dat", "previous");
  Replies.erase("GetAllMgnData");
  // With no GetAllMgnData entry, the fixture's Request throws std::runtime_error.
  EXPECT_THROW(Writer.BuildDataFile(Context()), std::runtime_error);
  Replies["GetAllMgnData"] = "";  // now the report request fails
  EXPECT_THROW(Writer.BuildDataFile(Context()), std::runtime_error);
  EXPECT_EQ(Staged("day.dat"), "previous");
  // FileSeq stays 0: neither failed request advanced the sequence.
  EXPECT_EQ(FileSeq, 0);
}

TEST_F(BinaryBadInput, CatalogueParameterThatIsNoNumberFails) {
  Rec.Transfer.DataFileType = 2;
  // The catalogue line's fourth field, "x", is sent as the parameter. Converting it is expected to
  // throw EConvertError after the sequence has already moved to 1.
  TypeDefs = {{"1;0;0;x"}};
  Replies["GetRepData 1 0 0 x"] = "5";
  Dir.Write("Send/3/day.dat", "previous");
  EXPECT_THROW(Writer.BuildDataFile(Context()), EConvertError);
  EXPECT_EQ(Staged("day.dat"), "previous");
  EXPECT_EQ(FileSeq, 1);
}

// A map written for a data file that was not would describe another file
// than the one the folder holds.
TEST_F(BinaryBadInput, UnwritableFileIsLoggedAndItsMapLeftAsItWas) {
  // A directory at day.dat's path makes the write fail. BuildDataFile does not throw in that case;
  // it logs the failure.
  std::filesystem::create_directories(Dir.File("Send/3/day.dat"));
  Dir.Write("Send/3/day.res", "previous map");
  Replies["GetRepData 1 0 0 0"] = "1";
  // Both the plain binary type and the catalogue type must leave the map untouched when the data
  // file cannot be written.
  for (const int type : {1, 2}) {
    Logged.clear();
    Rec.Transfer.DataFileType = type;
    TypeDefs = {{"1;0;0;0"}};
    Writer.BuildDataFile(Context());
    EXPECT_EQ(Logged,
              std::vector<std::string>{" Файл данных не записан: " + Dir.File("Send/3/day.dat")});
    EXPECT_EQ(Staged("day.res"), "previous map") << type;
    EXPECT_EQ(StagedNames(), (std::vector<std::string>{"day.dat", "day.res"}));
  }
}
