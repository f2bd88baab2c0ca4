#include "transfer/DeliveryStatus.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/CleanText.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TrimBlanks.h"

namespace {

// Sections are named as the receivers' own in Zelvar.ini.
constexpr std::string_view kSectionEnd = "Reciever]";

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Calls take(line) for each line of the text, cut as SplitLines cuts them,
// without a copy: a file of a million lines costs no memory beyond its own.
template <typename TTake>
void ForEachLine(std::string_view text, TTake take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    take(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
}

// A line "key=value" of a record; what the file holds beyond these is dropped
// at the next write.
void ReadKey(TDeliveryRecord& record, std::string_view key, std::string_view value) {
  if (key == "Destination") {
    record.Destination = std::string(value);
  } else if (key == "LastSuccess") {
    ParseNumber(value, record.LastSuccess);
  } else if (key == "LastFailure") {
    ParseNumber(value, record.LastFailure);
  } else if (key == "Failures") {
    ParseNumber(value, record.Failures);
  } else if (key == "FailureText") {
    record.FailureText = std::string(value);
  } else if (key == "FailureReason") {
    record.FailureReason = std::string(value);
  }
}

// The records of the file's text (cp1251); with kept, only those of the
// receivers there for their destinations, and dropped tells whether the file
// held others.
std::map<int, TDeliveryRecord> ParseRecords(std::string_view text,
                                            const std::optional<TKeptRecords>& kept,
                                            bool& dropped) {
  std::map<int, TDeliveryRecord> records;
  TDeliveryRecord* current = nullptr;
  ForEachLine(text, [&](std::string_view raw) {
    // Section names and keys are ASCII, the same in cp1251 and UTF-8.
    const std::string_view line = TrimBlanks(raw);
    if (line.starts_with('[')) {
      current = nullptr;
      int n = 0;
      if (line.ends_with(kSectionEnd) &&
          ParseNumber(line.substr(1, line.size() - 1 - kSectionEnd.size()), n) && n > 0) {
        if (!kept || kept->contains(n)) {
          current = &records[n];
        } else {
          dropped = true;
        }
      }
      return;
    }
    // Values are taken as written, blanks included: a destination is compared
    // with the settings' own text.
    const std::size_t equals = raw.find('=');
    if (current != nullptr && equals != std::string_view::npos) {
      ReadKey(*current, TrimBlanks(raw.substr(0, equals)), Cp1251ToUtf8(raw.substr(equals + 1)));
    }
  });
  return records;
}

}  // namespace

std::string FailureSummary(const TDeliveryRecord& record) {
  if (record.FailureReason.empty()) return record.FailureText;
  return record.FailureText + ", причина: " + record.FailureReason;
}

std::string DeliveryDestination(bool ftp, const std::string& host, const std::string& path,
                                const std::string& file) {
  return ftp ? "ftp://" + host + "/" + file : path + file;
}

TDeliveryStatus::TDeliveryStatus(std::string appPath) : FPath(std::move(appPath) + FileName()) {}

TDeliveryStatus::TDeliveryStatus(std::string appPath, TKeptRecords kept)
    : FPath(std::move(appPath) + FileName()), FKept(std::move(kept)) {}

void TDeliveryStatus::Load() const {
  if (FLoaded) return;
  FLoaded = true;
  // Garbage, or a file that is no text at all, gives no records; the first
  // outcome writes a sound file over it. Only a regular file is read, so a
  // FIFO or a device in its place cannot hold the start.
  struct stat info {};
  if (::stat(FPath.c_str(), &info) != 0) {
    if (errno != ENOENT) FReadError = LastSystemError();
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    FReadError = std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory
                                                            : std::errc::invalid_argument);
    return;
  }
  if (info.st_size > kMaxFileSize) {
    FReadError = std::make_error_code(std::errc::file_too_large);
    return;
  }
  const auto content = ReadWholeFile(FPath, FReadError);
  if (!content) return;
  bool dropped = false;
  FRecords = ParseRecords(*content, FKept, dropped);
  if (FKept) DropOthers();
  if (dropped) FChanged = true;
}

void TDeliveryStatus::DropOthers() const {
  for (auto record = FRecords.begin(); record != FRecords.end();) {
    const auto found = FKept->find(record->first);
    if (found == FKept->end() || found->second != record->second.Destination) {
      record = FRecords.erase(record);
      FChanged = true;
    } else {
      ++record;
    }
  }
}

void TDeliveryStatus::KeepOnly(const TKeptRecords& kept) {
  std::lock_guard guard(FLock);
  FKept = kept;
  if (FLoaded) DropOthers();
}

std::error_code TDeliveryStatus::ReadError() const {
  std::lock_guard guard(FLock);
  Load();
  return FReadError;
}

TDeliveryRecord TDeliveryStatus::Get(int n, const std::string& destination) const {
  std::lock_guard guard(FLock);
  Load();
  const auto found = FRecords.find(n);
  if (found == FRecords.end() || found->second.Destination != destination) return {};
  return found->second;
}

TDeliveryRecord& TDeliveryStatus::RecordOf(int n, const std::string& destination) {
  Load();
  TDeliveryRecord& record = FRecords[n];
  if (record.Destination != destination) {
    record = TDeliveryRecord();
    record.Destination = destination;
  }
  FChanged = true;
  return record;
}

void TDeliveryStatus::RecordSuccess(int n, const std::string& destination, std::time_t when) {
  std::lock_guard guard(FLock);
  TDeliveryRecord& record = RecordOf(n, destination);
  record.LastSuccess = when;
  record.Failures = 0;
}

void TDeliveryStatus::RecordFailure(int n, const std::string& destination, std::time_t when,
                                    const std::string& text, const std::string& reason) {
  std::lock_guard guard(FLock);
  TDeliveryRecord& record = RecordOf(n, destination);
  record.LastFailure = when;
  record.FailureText = std::string(TrimBlanks(CleanText(text, 500)));
  record.FailureReason = std::string(TrimBlanks(CleanText(reason, 500)));
  ++record.Failures;
}

bool TDeliveryStatus::Flush(std::string& error) {
  std::lock_guard guard(FLock);
  if (!FChanged) return true;
  if (!Save(error)) return false;
  FChanged = false;
  return true;
}

bool TDeliveryStatus::Save(std::string& error) const {
  std::string text;
  for (const auto& [n, record] : FRecords) {
    text += "[" + std::to_string(n) + "Reciever]\r\n";
    // Destinations come from the settings, where a line break cannot stand.
    text += "Destination=" + CleanText(record.Destination) + "\r\n";
    text += "LastSuccess=" + std::to_string(record.LastSuccess) + "\r\n";
    text += "LastFailure=" + std::to_string(record.LastFailure) + "\r\n";
    text += "Failures=" + std::to_string(record.Failures) + "\r\n";
    text += "FailureText=" + record.FailureText + "\r\n";
    text += "FailureReason=" + record.FailureReason + "\r\n";
  }
  // A read-only file is the operator's choice, honoured as the settings
  // files honour it; anything but a regular file is left alone.
  struct stat info {};
  if (::stat(FPath.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      error = "это не файл";
      return false;
    }
    if ((info.st_mode & 0222) == 0) {
      error = "файл только для чтения";
      return false;
    }
  }
  const std::error_code reason = WriteFileAtomic(FPath, Utf8ToCp1251(text));
  error = reason.message();
  return !reason;
}
