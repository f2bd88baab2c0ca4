/*
 * Tests which files a build stages in Send/3 and when it asks the server at all. The fixture
 * answers line codes 0 and 1 and gives one catalogue entry, so file types 0 to 2 build without
 * more setup.
 */
#include "DataFileFixture.h"

namespace {

class StagedFiles : public TDataFileFixture {
 protected:
  void SetUp() override {
    TDataFileFixture::SetUp();
    Replies["GetAllMgnData"] = "";
    Replies["GetRepData 0 0 0 0"] = "1";
    Replies["GetRepData 1 0 0 0"] = "2";
    TypeDefs = {{"1;0;0;0"}};
  }
};

}  // namespace

// Types 0 and below write only the text file. Types 1 and up add a map named after the part before
// the first dot, or .res when there is no dot. With FTP the names become FTP.dat and FTP.res, and
// type 5, beyond the single catalogue entry, is staged like type 1.
TEST_F(StagedFiles, NamesByFileTypeAndFTP) {
  struct TCase {
    int FileType;
    bool FTP;
    const char* FileName;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {0, false, "day.txt", {"day.txt"}},
      {0, true, "day.txt", {"FTP.dat"}},
      {1, false, "day.txt", {"day.res", "day.txt"}},
      {1, false, "DATA", {".res", "DATA"}},
      {1, false, "a.b.c", {"a.b.c", "a.res"}},
      {1, true, "DATA", {"FTP.dat", "FTP.res"}},
      {2, false, "cat.bin", {"cat.bin", "cat.res"}},
      {2, true, "cat.bin", {"FTP.dat", "FTP.res"}},
      {-1, false, "neg.txt", {"neg.txt"}},               // as the text file
      {5, false, "gone.bin", {"gone.bin", "gone.res"}},  // beyond the catalogue: as the СДКУ file
  };
  for (const auto& c : cases) {
    // Clearing the folder lets StagedNames list only this case's files.
    std::filesystem::remove_all(Dir.File("Send"));
    Rec.Transfer.DataFileType = c.FileType;
    Rec.FTPEnabled = c.FTP;
    Rec.Transfer.FileName = c.FileName;
    Writer.BuildDataFile(Context());
    EXPECT_EQ(StagedNames(), c.Expected) << c.FileType << " " << c.FTP << " " << c.FileName;
  }
}

// Neither a build without a server connection nor one with an existing source file makes a request
// or stages day.txt; a source file that does not exist falls back to data from the server.
TEST_F(StagedFiles, NothingRequestedWithoutServerOrWithSourceFile) {
  Rec.Transfer.FileName = "day.txt";
  auto ctx = Context();
  ctx.ServerConnected = false;
  Writer.BuildDataFile(ctx);

  Dir.Write("src/report.txt", "ready");
  Rec.Transfer.SourcePathName = Dir.File("src/");
  Rec.Transfer.SourceFileName = "report.txt";
  Writer.BuildDataFile(Context());

  EXPECT_TRUE(Requests.empty());
  EXPECT_FALSE(std::filesystem::exists(Dir.File("Send/3/day.txt")));

  Rec.Transfer.SourceFileName = "missing.txt";  // no such file: data are generated
  Writer.BuildDataFile(Context());
  EXPECT_EQ(Staged("day.txt"), "1\r\n");
}
