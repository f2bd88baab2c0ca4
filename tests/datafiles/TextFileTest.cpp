/*
 * Tests the text data file, day.txt, built with the fixture's default file type. The replies for
 * each line code in DataType are joined with CR LF, and with manual lines enabled a Params ...
 * EndParams block lists their values. Other tests check that an empty or failed request keeps the
 * staged file, that a failed save is logged and releases FileLock, and that a large reply is
 * written in full.
 */
#include "DataFileFixture.h"

namespace {

// Every record and parameter of section 4 is asked for, which the requests show as 4 -1 -1.
class TextFile : public TDataFileFixture {
 protected:
  void SetUp() override {
    TDataFileFixture::SetUp();
    Rec.Transfer.FileName = "day.txt";
    Rec.Transfer.DataRazdel = 4;
    Rec.Transfer.DataPage = -1;
    Rec.Transfer.DataParam = -1;
  }
};

}  // namespace

TEST_F(TextFile, ListOfCodesAndParamsBlock) {
  SetDecimalSeparator(',');
  Rec.Transfer.DataType = "1;2";
  Rec.HndEnabled = true;
  Replies["GetRepData 1 4 -1 -1"] = "Температура 1\r\nb1\r";
  Replies["GetRepData 2 4 -1 -1"] = "a2\nb2";
  // Manual values print with the ',' separator and at most 15 significant digits, in exponent form
  // when very large or small: 1234567890123456 gives 1,23456789012346E15 and 0,000001 gives 1E-6.
  Manual = {"1,5;FLT4;x;y",   "<DateTime>;INT4;t;z",       ";INT1;e;f",
            "abc;INT1;g;h",   "1234567890123456;DBL8;i;j", "0,000001;DBL8;k;l",
            "-12,25;DBL8;m;n"};
  Writer.BuildDataFile(Context());

  EXPECT_EQ(Requests, (std::vector<std::string>{"GetRepData 1 4 -1 -1", "GetRepData 2 4 -1 -1"}));
  // Reply 1 ends in CR, so its joining CR LF adds an empty line.
  EXPECT_EQ(Staged("day.txt"), Utf8ToCp1251("Температура 1") +
                                   "\r\nb1\r\n\r\na2\r\nb2\r\nParams\r\n1,5\r\n0\r\n0\r\n"
                                   "1,23456789012346E15\r\n1E-6\r\n-12,25\r\nEndParams\r\n");
  // A text file gets no map.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("Send/3/day.res")));
}

// A code may have several digits. An empty item ends the list, so 1;;2 asks only for 1. A reply
// already ending in CR LF gets no second one.
TEST_F(TextFile, CodesAndRequests) {
  struct TCase {
    const char* DataType;
    std::vector<std::string> Requests;
    const char* File;
  };
  const TCase cases[] = {
      {"12", {"GetRepData 12 4 -1 -1"}, "r12\r\n"},
      {"1;;2", {"GetRepData 1 4 -1 -1"}, "r1\r\n"},
      {"0", {"GetRepData 0 4 -1 -1"}, "r0\r\n"},
  };
  Replies = {{"GetRepData 12 4 -1 -1", "r12"},
             {"GetRepData 1 4 -1 -1", "r1"},
             {"GetRepData 0 4 -1 -1", "r0\r\n"}};
  for (const auto& c : cases) {
    // Cleared so each case is checked against its own requests only.
    Requests.clear();
    Rec.Transfer.DataType = c.DataType;
    Writer.BuildDataFile(Context());
    EXPECT_EQ(Requests, c.Requests) << c.DataType;
    EXPECT_EQ(Staged("day.txt"), c.File) << c.DataType;
  }
}

TEST_F(TextFile, EmptyManualListGivesEmptyParamsBlock) {
  Rec.HndEnabled = true;
  Replies["GetRepData 0 4 -1 -1"] = "x";
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Staged("day.txt"), "x\r\nParams\r\nEndParams\r\n");
}

TEST_F(TextFile, EmptyReplyOrFailedRequestKeepsThePreviousFile) {
  Dir.Write("Send/3/day.txt", "previous");
  Replies["GetRepData 0 4 -1 -1"] = "";
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Staged("day.txt"), "previous");

  Replies.clear();  // the server is gone
  // With no scripted replies the request throws and the exception leaves BuildDataFile; the
  // earlier file stays, and nothing else is staged.
  EXPECT_THROW(Writer.BuildDataFile(Context()), std::runtime_error);
  EXPECT_EQ(Staged("day.txt"), "previous");
  EXPECT_EQ(StagedNames(), std::vector<std::string>{"day.txt"});
}

TEST_F(TextFile, FailedSaveIsLogged) {
  // A folder where the file should be: it cannot be replaced.
  std::filesystem::create_directories(Dir.File("Send/3/day.txt"));
  Replies["GetRepData 0 4 -1 -1"] = "x";
  Writer.BuildDataFile(Context());
  // The log line carries the path that could not be written.
  EXPECT_EQ(Logged,
            std::vector<std::string>{" Файл данных не записан: " + Dir.File("Send/3/day.txt")});
  EXPECT_EQ(StagedNames(), std::vector<std::string>{"day.txt"});
  EXPECT_TRUE(FileLock.try_lock());  // released after the failure
  FileLock.unlock();
}

// A reply of one million lines, 3,000,000 bytes, must come through unchanged.
TEST_F(TextFile, MillionLineReplyIsWrittenWhole) {
  std::string reply;
  for (int i = 0; i < 1000000; ++i) reply += "1\r\n";
  Replies["GetRepData 0 4 -1 -1"] = reply;
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Staged("day.txt"), reply);
}
