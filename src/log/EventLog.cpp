#include "log/EventLog.h"

#include "platform/Cp1251.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"

TEventLog::TEventLog(TDispatcher& dispatcher, std::function<int()> limit)
    : FDispatcher(dispatcher), FLimit(std::move(limit)) {}

void TEventLog::WriteLog(const std::string& line) {
  const auto limit = static_cast<std::size_t>(std::max(FLimit(), 0));
  TLogChange change;
  change.Appended = line;
  {
    std::lock_guard guard(FLock);
    while (FLines.size() > limit) {
      FLines.pop_front();
      ++change.Removed;
    }
    FLines.push_back(line);
    // Posting under the lock keeps the view's order the order of the calls.
    FDispatcher.Post([this, change = std::move(change)] {
      if (OnChange) OnChange(change);
    });
  }
}

void TEventLog::LoadFromFile(const std::string& path) {
  std::deque<std::string> lines;
  if (const auto content = ReadWholeFile(path)) {
    const std::string text = Cp1251ToUtf8(*content);
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
  }
  {
    std::lock_guard guard(FLock);
    FLines = std::move(lines);
  }
  if (OnReset) OnReset();
}

bool TEventLog::SaveToFile(const std::string& path) const {
  std::string content;
  {
    std::lock_guard guard(FLock);
    for (const auto& line : FLines) {
      content += line;
      content += "\r\n";
    }
  }
  return WriteFileAtomic(path, Utf8ToCp1251(content));
}

std::vector<std::string> TEventLog::Lines() const {
  std::lock_guard guard(FLock);
  return {FLines.begin(), FLines.end()};
}

std::size_t TEventLog::Count() const {
  std::lock_guard guard(FLock);
  return FLines.size();
}

std::string LogLine(const char* prefix, const std::string& text) {
  return prefix + NowText() + text;
}
