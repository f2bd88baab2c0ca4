#pragma once

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "config/RecieverRec.h"

// What is known of one receiver's deliveries. A record names the destination
// it was kept for: after the receivers are renumbered or redirected, a record
// of another destination is none of this receiver's business.
struct TDeliveryRecord {
  std::string Destination;
  std::time_t LastSuccess = 0;  // 0: never
  std::time_t LastFailure = 0;  // 0: never
  std::string FailureText;      // the log text of the last failure
  std::string FailureReason;    // the other side's words on it; empty: none given
  int Failures = 0;             // since the last success
};

// The last failure as a person reads it: its log text, and its reason when
// one was given ("Связь не установлена ftp://host, причина: 500 OOPS: ...").
std::string FailureSummary(const TDeliveryRecord& record);

enum class EDeliveryState { NotYet, Delivered, Failing };

inline EDeliveryState StateOf(const TDeliveryRecord& record) {
  if (record.Failures > 0) return EDeliveryState::Failing;
  return record.LastSuccess != 0 ? EDeliveryState::Delivered : EDeliveryState::NotYet;
}

// The copy, upload or FTP server address the deliveries of a receiver go to,
// as a record names it.
std::string DeliveryDestination(bool ftp, const std::string& host, const std::string& path,
                                const std::string& file);
inline std::string DeliveryDestination(const TRecieverRec& rec) {
  return DeliveryDestination(rec.FTPEnabled, rec.FTP.Host, rec.Transfer.PathName,
                             rec.Transfer.FileName);
}

// The receivers whose records are worth keeping: each one's number, with the
// destination it delivers to now.
using TKeptRecords = std::map<int, std::string>;

// The records of every receiver, kept in "Status.ini" of the program folder so
// that they outlive the program and a monitoring system can read them. The
// file is replaced atomically when its owner flushes the records (at most once
// a second while deliveries go on, so a thousand receivers do not wait for the
// disk); a file that is missing or unreadable starts the records afresh. Any
// thread.
//
// The file is read at the first use. Once told which receivers there are
// (KeepOnly), only their records for their present destinations are kept:
// the records of receivers the settings no longer have are dropped, and go
// from the file at the next write, so the file never outgrows the settings.
class TDeliveryStatus {
 public:
  // A larger file is no file of ours (a thousand receivers' records take some
  // hundred kilobytes): it gives no records, and the next write replaces it.
  static constexpr long long kMaxFileSize = 16 << 20;

  explicit TDeliveryStatus(std::string appPath);
  // Keeps only these receivers' records from the start (KeepOnly).
  TDeliveryStatus(std::string appPath, TKeptRecords kept);

  // From now on only these receivers' records, each for the destination
  // given, are kept; the others are dropped. Told before the first use, the
  // read of the file takes no memory for the records of other receivers.
  // Records of outcomes that come later are kept whatever their receiver.
  void KeepOnly(const TKeptRecords& kept);

  // Why the file gave no records: nothing when it was read, or when there is
  // none (a station that never delivered has none).
  std::error_code ReadError() const;

  // The record of receiver n, empty unless it was kept for this destination.
  TDeliveryRecord Get(int n, const std::string& destination) const;

  void RecordSuccess(int n, const std::string& destination, std::time_t when);
  void RecordFailure(int n, const std::string& destination, std::time_t when,
                     const std::string& text, const std::string& reason = {});

  // Writes the records when they changed since the last write; false when
  // the file could not be written (the records stay in memory and are tried
  // again at the next flush), with the reason in error.
  bool Flush(std::string& error);

  static std::string FileName() { return "Status.ini"; }

 private:
  bool Save(std::string& error) const;                               // FLock held
  TDeliveryRecord& RecordOf(int n, const std::string& destination);  // FLock held
  // Reads the file unless it was read; FLock held.
  void Load() const;
  // Drops the records FKept has no place for; FLock held, the file read.
  void DropOthers() const;

  const std::string FPath;
  mutable std::mutex FLock;
  mutable std::map<int, TDeliveryRecord> FRecords;
  mutable bool FLoaded = false;
  mutable std::error_code FReadError;
  std::optional<TKeptRecords> FKept;
  // The records differ from the file: written at the next flush.
  mutable bool FChanged = false;
};
