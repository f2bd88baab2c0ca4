/*
 * Builds a delivery job from a receiver's settings, trimming every text setting first. The job's
 * destination is either a folder copy or an FTP upload, and each kind supplies its own name for
 * the delivery record.
 */
#include "transfer/Job.h"

#include "platform/TrimBlanks.h"
#include "transfer/DeliveryStatus.h"

namespace {

// Deliveries have always used the settings without blanks and control
// characters at either end (a quoted INI value can hold them).
std::string Trimmed(const std::string& value) { return std::string(TrimBlanks(value)); }

}  // namespace

// A copy is recorded by folder and file, with no host.
std::string TCopyDestination::RecordName() const {
  return DeliveryDestination(false, {}, Folder, File);
}

// An upload is recorded by host and file, with no folder.
std::string TFtpDestination::RecordName() const {
  return DeliveryDestination(true, Host, {}, File);
}

TJob MakeJob(const TRecieverRec& rec, int n) {
  const TRecieverSet& t = rec.Transfer;
  TJob job;
  job.Reciever = n;
  // An entry that is blank after trimming leaves DialEntry unset, so the job is delivered without
  // dialling.
  if (std::string entry = Trimmed(t.EntryName); !entry.empty()) job.DialEntry = std::move(entry);
  TJobSource source{Trimmed(t.SourcePathName), Trimmed(t.SourceFileName)};
  // A source with only its folder or only its file named is dropped whole, so the staged file is
  // sent instead.
  if (!source.Folder.empty() && !source.File.empty()) job.Source = std::move(source);
  if (rec.FTPEnabled) {
    const TFTPSet& ftp = rec.FTP;
    // Only a security setting of exactly 1 turns TLS on. The server-side name comes from the
    // transfer settings' FileName, not from the FTP settings.
    job.Destination = TFtpDestination{.Host = Trimmed(ftp.Host),
                                      .User = Trimmed(ftp.User),
                                      .Password = Trimmed(ftp.Pswd),
                                      .Passive = ftp.Passive,
                                      .TempName = ftp.TempName,
                                      .Tls = ftp.Security == 1,
                                      .CAFile = Trimmed(ftp.CAFile),
                                      .Fingerprint = Trimmed(ftp.Fingerprint),
                                      .File = Trimmed(t.FileName)};
  } else {
    // With FTP off the host and credentials are ignored.
    job.Destination = TCopyDestination{Trimmed(t.PathName), Trimmed(t.FileName)};
  }
  return job;
}
