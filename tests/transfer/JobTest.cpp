/*
 * Checks MakeJob, which turns a receiver's settings and its number into a TJob. A TJob holds an
 * optional dial entry, an optional source, and a destination that is either a folder copy or an
 * FTP upload carrying every FTP setting. Values are trimmed of surrounding blanks and control
 * characters but otherwise kept as they are. Job equality covers every field, the receiver number
 * included. LogName and RecordName give the names that the log and the records use for a
 * destination.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "transfer/Job.h"

namespace {

// A copy receiver: the FTP settings are filled in, but they stay out of the job until FTPEnabled
// is set, as FtpReciever does.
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

TRecieverRec FtpReciever() {
  TRecieverRec rec = Reciever();
  rec.FTPEnabled = true;
  return rec;
}

}  // namespace

TEST(Job, ACopyCarriesTheFolderTheFileAndTheEntry) {
  const TJob job = MakeJob(Reciever(), 3);
  EXPECT_EQ(job.Reciever, 3);
  EXPECT_EQ(job.DialEntry, "Связь");
  EXPECT_EQ(job.Source, std::nullopt);
  const auto* copy = std::get_if<TCopyDestination>(&job.Destination);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(*copy, (TCopyDestination{"/mnt/recv/", "day.txt"}));
  // For a copy, both the log name and the record name are the folder joined with the file name.
  EXPECT_EQ(job.LogName(), "/mnt/recv/day.txt");
  EXPECT_EQ(job.RecordName(), "/mnt/recv/day.txt");
}

TEST(Job, AnUploadCarriesEveryFtpSettingAndTheFileName) {
  TRecieverRec rec = FtpReciever();
  rec.FTP.Passive = true;
  rec.FTP.TempName = false;
  rec.FTP.Security = 1;
  rec.FTP.CAFile = "ca.pem";
  rec.FTP.Fingerprint = "AB:CD";
  const TJob job = MakeJob(rec, 12);
  const auto* ftp = std::get_if<TFtpDestination>(&job.Destination);
  ASSERT_NE(ftp, nullptr);
  // Positional order: host, user, password, passive, temporary name, TLS, CA file, fingerprint,
  // remote file. Security 1 has become Tls true.
  EXPECT_EQ(*ftp, (TFtpDestination{"127.0.0.1:2121", "oper", "секрет", true, false, true, "ca.pem",
                                   "AB:CD", "day.txt"}));
  EXPECT_EQ(job.LogName(), "day.txt");
  EXPECT_EQ(job.RecordName(), "ftp://127.0.0.1:2121/day.txt");
}

// Only explicit TLS (1) is secure; any other stored value is plain FTP, as a
// value the program does not know has always been.
TEST(Job, OnlySecurityOneIsTls) {
  for (const int security : {0, 1, 2, -1}) {
    TRecieverRec rec = FtpReciever();
    rec.FTP.Security = security;
    EXPECT_EQ(std::get<TFtpDestination>(MakeJob(rec, 1).Destination).Tls, security == 1)
        << security;
  }
}

TEST(Job, TheSourceIsKeptOnlyWhenBothItsFolderAndFileAreSet) {
  struct TCase {
    std::string Folder;
    std::string File;
    std::optional<TJobSource> Expected;
  };
  // Only the last case, with both folder and file set, yields a source; either one alone is
  // dropped.
  const std::vector<TCase> cases = {
      {"", "", std::nullopt},
      {"/data/", "", std::nullopt},
      {"", "src.bin", std::nullopt},
      {"/data/", "src.bin", TJobSource{"/data/", "src.bin"}},
  };
  // The same rule holds for copies and uploads alike.
  for (const bool ftp : {false, true}) {
    for (const TCase& c : cases) {
      TRecieverRec rec = Reciever();
      rec.FTPEnabled = ftp;
      rec.Transfer.SourcePathName = c.Folder;
      rec.Transfer.SourceFileName = c.File;
      EXPECT_EQ(MakeJob(rec, 1).Source, c.Expected) << ftp << " '" << c.Folder << c.File << "'";
    }
  }
}

TEST(Job, AnEmptyEntryMeansNoDialling) {
  TRecieverRec rec = Reciever();
  rec.Transfer.EntryName.clear();
  EXPECT_EQ(MakeJob(rec, 1).DialEntry, std::nullopt);
}

// Values are carried, never encoded: characters that once separated or
// escaped fields come through unchanged.
TEST(Job, ValuesHoldingSeparatorsComeThroughUnchanged) {
  TRecieverRec rec = Reciever();
  rec.Transfer.EntryName = "R&D %26";
  rec.Transfer.PathName = "/mnt/R&D/";
  rec.Transfer.FileName = "a&b%26.txt";
  rec.Transfer.SourcePathName = "/src%25/";
  rec.Transfer.SourceFileName = "&";
  // The whole job is compared, so every field, with its ampersands and percent sequences, must
  // equal the input exactly.
  EXPECT_EQ(MakeJob(rec, 1), (TJob{.Reciever = 1,
                                   .DialEntry = "R&D %26",
                                   .Source = TJobSource{"/src%25/", "&"},
                                   .Destination = TCopyDestination{"/mnt/R&D/", "a&b%26.txt"}}));

  rec.FTPEnabled = true;
  rec.FTP.Host = "h&%";
  rec.FTP.User = "&";
  rec.FTP.Pswd = "p&ss%25&";
  rec.FTP.CAFile = "ca&.pem";
  // The FTP values, the CA file included, come through the same way.
  const auto ftp = std::get<TFtpDestination>(MakeJob(rec, 1).Destination);
  EXPECT_EQ(ftp.Host, "h&%");
  EXPECT_EQ(ftp.User, "&");
  EXPECT_EQ(ftp.Password, "p&ss%25&");
  EXPECT_EQ(ftp.CAFile, "ca&.pem");
  EXPECT_EQ(ftp.File, "a&b%26.txt");
}

// The queue keeps one of two equal jobs and a retry gives way to an equal
// build: a change of any setting a delivery uses, between two ticks, must
// give a job of its own, and the same settings the same job.
TEST(Job, AChangeOfAnySettingTheDeliveryUsesGivesAnotherJob) {
  struct TCase {
    const char* Name;
    bool Ftp;
    std::function<void(TRecieverRec&)> Change;
  };
  // The FTP cases start from an upload and the rest from a copy, so each change touches a field
  // that the job holds. The entry's case counts: "СВЯЗЬ" gives a different job than "Связь".
  const std::vector<TCase> cases = {
      {"entry", false, [](TRecieverRec& r) { r.Transfer.EntryName = "Другая"; }},
      {"entry's case", false, [](TRecieverRec& r) { r.Transfer.EntryName = "СВЯЗЬ"; }},
      {"no entry", false, [](TRecieverRec& r) { r.Transfer.EntryName.clear(); }},
      {"folder", false, [](TRecieverRec& r) { r.Transfer.PathName = "/mnt/other/"; }},
      {"file", false, [](TRecieverRec& r) { r.Transfer.FileName = "night.txt"; }},
      {"source", false,
       [](TRecieverRec& r) {
         r.Transfer.SourcePathName = "/data/";
         r.Transfer.SourceFileName = "src.bin";
       }},
      {"copy to upload", false, [](TRecieverRec& r) { r.FTPEnabled = true; }},
      {"upload to copy", true, [](TRecieverRec& r) { r.FTPEnabled = false; }},
      {"host", true, [](TRecieverRec& r) { r.FTP.Host = "127.0.0.1:2122"; }},
      {"user", true, [](TRecieverRec& r) { r.FTP.User = "other"; }},
      {"password", true, [](TRecieverRec& r) { r.FTP.Pswd = "новый"; }},
      {"passive", true, [](TRecieverRec& r) { r.FTP.Passive = true; }},
      {"temporary name", true, [](TRecieverRec& r) { r.FTP.TempName = false; }},
      {"security", true, [](TRecieverRec& r) { r.FTP.Security = 1; }},
      {"CA file", true, [](TRecieverRec& r) { r.FTP.CAFile = "ca.pem"; }},
      {"fingerprint", true, [](TRecieverRec& r) { r.FTP.Fingerprint = "AB:CD"; }},
      {"remote file", true, [](TRecieverRec& r) { r.Transfer.FileName = "night.txt"; }},
  };
  for (const TCase& c : cases) {
    TRecieverRec rec = Reciever();
    rec.FTPEnabled = c.Ftp;
    const TJob before = MakeJob(rec, 1);
    // Two builds from unchanged settings compare equal, so the inequality below comes from the
    // change alone.
    EXPECT_EQ(MakeJob(rec, 1), before) << c.Name;
    c.Change(rec);
    EXPECT_NE(MakeJob(rec, 1), before) << c.Name;
  }
}

TEST(Job, TheSameSettingsOfTwoRecieversGiveTwoJobs) {
  // The receiver number is part of the job, so two receivers with equal settings are not taken for
  // one job.
  EXPECT_NE(MakeJob(Reciever(), 1), MakeJob(Reciever(), 2));
  EXPECT_NE(MakeJob(FtpReciever(), 1), MakeJob(FtpReciever(), 2));
}

// A quoted INI value keeps blanks and control characters at its ends; the
// delivery uses the value without them, and an entry of blanks dials nothing.
TEST(Job, BlanksAroundValuesAreLeftOut) {
  TRecieverRec rec = FtpReciever();
  rec.Transfer.EntryName = " \t";
  rec.Transfer.SourcePathName = " /data/ ";
  rec.Transfer.SourceFileName = "\tsrc.bin\x01";
  rec.Transfer.FileName = " day.txt ";
  rec.FTP.Host = " 127.0.0.1:2121\t";
  rec.FTP.User = " oper ";
  rec.FTP.Pswd = " секрет ";
  rec.FTP.CAFile = " ca.pem";
  rec.FTP.Fingerprint = "AB:CD ";
  // Every string is trimmed at both ends, the \x01 after src.bin included; the untouched passive
  // and temporary name keep their defaults, false and true.
  EXPECT_EQ(MakeJob(rec, 1), (TJob{.Reciever = 1,
                                   .DialEntry = std::nullopt,
                                   .Source = TJobSource{"/data/", "src.bin"},
                                   .Destination = TFtpDestination{.Host = "127.0.0.1:2121",
                                                                  .User = "oper",
                                                                  .Password = "секрет",
                                                                  .Passive = false,
                                                                  .TempName = true,
                                                                  .Tls = false,
                                                                  .CAFile = "ca.pem",
                                                                  .Fingerprint = "AB:CD",
                                                                  .File = "day.txt"}}));

  rec.FTPEnabled = false;
  rec.Transfer.PathName = " /mnt/recv/ ";
  // A source file of one blank trims to empty, so the source is dropped even though its folder is
  // still set. The copy folder is trimmed the same way.
  rec.Transfer.SourceFileName = " ";
  EXPECT_EQ(MakeJob(rec, 1), (TJob{.Reciever = 1,
                                   .DialEntry = std::nullopt,
                                   .Source = std::nullopt,
                                   .Destination = TCopyDestination{"/mnt/recv/", "day.txt"}}));
}
