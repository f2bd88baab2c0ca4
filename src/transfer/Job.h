#pragma once

#include <optional>
#include <string>
#include <variant>

#include "config/RecieverRec.h"

// A file of the receiver's own sent instead of its staged data file, when it
// exists at delivery time.
struct TJobSource {
  std::string Folder;  // ending with the separator
  std::string File;
  bool operator==(const TJobSource&) const = default;
};

// A copy into a folder, the local network's included.
struct TCopyDestination {
  std::string Folder;  // ending with the separator
  std::string File;
  bool operator==(const TCopyDestination&) const = default;
  // The destination as the job's log lines name it.
  std::string LogName() const { return Folder + File; }
  // The destination a delivery record is kept for.
  std::string RecordName() const;
};

// An upload to an FTP server.
struct TFtpDestination {
  std::string Host;  // name or address, optionally ":port"
  std::string User;
  std::string Password;
  bool Passive = false;
  bool TempName = true;
  bool Tls = false;  // explicit TLS; every other security setting is plain FTP
  std::string CAFile;
  std::string Fingerprint;
  std::string File;  // the name on the server
  bool operator==(const TFtpDestination&) const = default;
  std::string LogName() const { return File; }
  std::string RecordName() const;
};

// One delivery, as the timer cycle queues it and the worker carries it out.
// Two jobs are the same delivery when they compare equal: the queue holds
// one of them, and a retry is replaced by the next build of the same job.
struct TJob {
  int Reciever = 0;
  std::optional<std::string> DialEntry;  // the phonebook entry dialled first
  std::optional<TJobSource> Source;
  // One alternative per kind of delivery; each has LogName and RecordName.
  std::variant<TCopyDestination, TFtpDestination> Destination;
  bool operator==(const TJob&) const = default;

  std::string LogName() const {
    return std::visit([](const auto& to) { return to.LogName(); }, Destination);
  }
  std::string RecordName() const {
    return std::visit([](const auto& to) { return to.RecordName(); }, Destination);
  }
};

// The job of receiver n as its settings stand now: a dial only with an entry
// named, the source only when both its folder and its file are named, an
// upload when FTP is on and a copy otherwise.
TJob MakeJob(const TRecieverRec& rec, int n);
