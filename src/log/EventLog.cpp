#include "log/EventLog.h"

#include "platform/Cp1251.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "platform/TextLines.h"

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
    for (auto& line : SplitLines(Cp1251ToUtf8(*content))) lines.push_back(std::move(line));
  }
  {
    std::lock_guard guard(FLock);
    FLines = std::move(lines);
  }
  if (OnReset) OnReset();
}

bool TEventLog::SaveToFile(const std::string& path) const {
  std::vector<std::string> lines;
  {
    std::lock_guard guard(FLock);
    lines.assign(FLines.begin(), FLines.end());
  }
  return WriteFileAtomic(path, TextFileContent(lines));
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
