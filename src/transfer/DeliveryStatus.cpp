#include "transfer/DeliveryStatus.h"

#include <sys/stat.h>

#include <charconv>
#include <string_view>

#include "platform/CleanText.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/TextLines.h"
#include "platform/TrimBlanks.h"

namespace {

// A thousand receivers' records take some hundred kilobytes; anything much
// larger is no file of ours.
constexpr off_t kMaxFileSize = 16 << 20;

// Sections are named as the receivers' own in Zelvar.ini.
constexpr std::string_view kSectionEnd = "Reciever]";

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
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

std::map<int, TDeliveryRecord> ParseRecords(const std::string& text) {
  std::map<int, TDeliveryRecord> records;
  TDeliveryRecord* current = nullptr;
  for (const std::string& raw : SplitLines(text)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.starts_with('[')) {
      current = nullptr;
      int n = 0;
      if (line.ends_with(kSectionEnd) &&
          ParseNumber(line.substr(1, line.size() - 1 - kSectionEnd.size()), n) && n > 0) {
        current = &records[n];
      }
      continue;
    }
    // Values are taken as written, blanks included: a destination is compared
    // with the settings' own text.
    const std::string_view whole = raw;
    const std::size_t equals = whole.find('=');
    if (current != nullptr && equals != std::string_view::npos) {
      ReadKey(*current, TrimBlanks(whole.substr(0, equals)), whole.substr(equals + 1));
    }
  }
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

TDeliveryStatus::TDeliveryStatus(std::string appPath) : FPath(std::move(appPath) + FileName()) {
  // Garbage, or a file that is no text at all, gives no records; the first
  // outcome writes a sound file over it. Only a regular file is read, so a
  // FIFO or a device in its place cannot hold the start.
  struct stat info {};
  if (::stat(FPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize)
    return;
  if (const auto content = ReadWholeFile(FPath)) FRecords = ParseRecords(Cp1251ToUtf8(*content));
}

TDeliveryRecord TDeliveryStatus::Get(int n, const std::string& destination) const {
  std::lock_guard guard(FLock);
  const auto found = FRecords.find(n);
  if (found == FRecords.end() || found->second.Destination != destination) return {};
  return found->second;
}

TDeliveryRecord& TDeliveryStatus::RecordOf(int n, const std::string& destination) {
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
