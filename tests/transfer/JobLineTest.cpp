/*
 * Checks the text form of a job: MakeJobLine joins a receiver's settings and its number into
 * fifteen fields separated by "&", and ParseJobLine reads such a line back into a TJob. The tests
 * fix the exact layout, the blanks written for a source that is not fully set, the escaping that
 * lets "&" and "%" inside a value come back unchanged, and how empty fields read.
 */
#include <gtest/gtest.h>

#include "transfer/JobLine.h"

namespace {

TRecieverRec Reciever() {
  TRecieverRec rec;
  rec.Transfer.EntryName = "Связь";
  rec.Transfer.PathName = "/mnt/recv/";
  rec.Transfer.FileName = "day.txt";
  rec.FTP.Host = "127.0.0.1:2121";
  rec.FTP.User = "oper";
  rec.FTP.Pswd = "секрет";
  return rec;
}

}  // namespace

TEST(JobLine, FifteenFieldsWithBlankSourceFieldsUnlessBothAreSet) {
  TRecieverRec rec = Reciever();
  // Field order: entry, number, source folder, source file, destination folder, destination file,
  // FTP flag, host, user, password, passive, temporary name, security, CA file, fingerprint.
  // Defaults give passive 0, temporary name 1 and security 0.
  EXPECT_EQ(MakeJobLine(rec, 3),
            "Связь&3& & &/mnt/recv/&day.txt&0&127.0.0.1:2121&oper&секрет&0&1&0&&");

  rec.Transfer.SourcePathName = "/data/";
  EXPECT_EQ(MakeJobLine(rec, 3),
            "Связь&3& & &/mnt/recv/&day.txt&0&127.0.0.1:2121&oper&секрет&0&1&0&&");

  rec.Transfer.SourceFileName = "src.bin";
  rec.FTPEnabled = true;
  rec.FTP.Passive = true;
  rec.FTP.TempName = false;
  rec.FTP.Security = 1;
  rec.FTP.CAFile = "ca&.pem";
  rec.FTP.Fingerprint = "AB:CD";
  // The CA file "ca&.pem" is written as "ca%26.pem", so its ampersand cannot split the field, and
  // parsing turns it back.
  const std::string line = MakeJobLine(rec, 12);
  EXPECT_EQ(
      line,
      "Связь&12&/data/&src.bin&/mnt/recv/&day.txt&1&127.0.0.1:2121&oper&секрет&1&0&1&ca%26.pem&"
      "AB:CD");
  const TJob job = ParseJobLine(line);
  EXPECT_EQ(job.N, "12");
  EXPECT_EQ(job.SourcePath, "/data/");
  EXPECT_EQ(job.SourceFile, "src.bin");
  EXPECT_EQ(job.FtpFlag, "1");
  EXPECT_EQ(job.Pswd, "секрет");
  EXPECT_TRUE(job.Passive);
  EXPECT_FALSE(job.TempName);
  EXPECT_EQ(job.Security, 1);
  EXPECT_EQ(job.CAFile, "ca&.pem");
  EXPECT_EQ(job.Fingerprint, "AB:CD");
}

// An empty password last used to end the line with "&": the fields after it
// must still be read where they are.
TEST(JobLine, TheModeFieldsFollowAnEmptyPassword) {
  TRecieverRec rec = Reciever();
  rec.FTP.Pswd.clear();
  rec.FTP.Passive = true;
  const TJob job = ParseJobLine(MakeJobLine(rec, 2));
  EXPECT_EQ(job.Pswd, "");
  EXPECT_TRUE(job.Passive);
  EXPECT_TRUE(job.TempName);
}

TEST(JobLine, ValuesHoldingAmpersandsOrPercentSignsComeBackExactly) {
  TRecieverRec rec = Reciever();
  rec.Transfer.PathName = "/mnt/R&D/";
  // Since "%26" in the CA file reads back as "&", a literal "%26" in a value can only come back as
  // itself if percent signs are escaped too.
  rec.Transfer.FileName = "a&b%26.txt";
  rec.FTP.User = "&";
  rec.FTP.Pswd = "p&ss%25&";
  const TJob job = ParseJobLine(MakeJobLine(rec, 1));
  EXPECT_EQ(job.Entry, "Связь");
  EXPECT_EQ(job.DestPath, "/mnt/R&D/");
  EXPECT_EQ(job.DestFile, "a&b%26.txt");
  EXPECT_EQ(job.FtpFlag, "0");
  EXPECT_EQ(job.Host, "127.0.0.1:2121");
  EXPECT_EQ(job.User, "&");
  EXPECT_EQ(job.Pswd, "p&ss%25&");
}

TEST(JobLine, AnEmptyEntryAndEmptyFtpFieldsReadAsEmpty) {
  TRecieverRec rec;
  rec.Transfer.PathName = "/out/";
  rec.Transfer.FileName = "f";
  const TJob job = ParseJobLine(MakeJobLine(rec, 1));
  EXPECT_EQ(job.Entry, "");
  // The single blanks written for the unset source fields read back as empty strings.
  EXPECT_EQ(job.SourcePath, "");
  EXPECT_EQ(job.Host, "");
  EXPECT_EQ(job.Pswd, "");
}
