#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatcher.h"

// What one append did to the list, for a view that mirrors it.
struct TLogChange {
  int Removed = 0;       // lines trimmed from the front first
  std::string Appended;  // then this line added at the end
};

// The event log: an ordered list of composed lines, oldest first, kept to a
// limit. Both threads write; a view is told of every change on the main
// thread, in the order of the calls.
class TEventLog {
 public:
  // limit: the configured number of lines, read at every append.
  TEventLog(TDispatcher& dispatcher, std::function<int()> limit);

  // Trims the front while more lines than the limit are held, then appends;
  // so right after an append the list holds at most limit + 1 lines.
  void WriteLog(const std::string& line);

  // Replaces the content with the lines of the file (cp1251, split at CR, LF
  // or CR LF). A missing or unreadable file leaves the list empty.
  void LoadFromFile(const std::string& path);

  // Writes every line, cp1251, each ended by CR LF, replacing the file at once.
  // False when the file could not be written.
  bool SaveToFile(const std::string& path) const;

  std::vector<std::string> Lines() const;
  std::size_t Count() const;

  // Called on the main thread after each append; a load calls OnReset.
  std::function<void(const TLogChange&)> OnChange;
  std::function<void()> OnReset;

 private:
  TDispatcher& FDispatcher;
  std::function<int()> FLimit;
  mutable std::mutex FLock;
  std::deque<std::string> FLines;
};

// The three prefixes of a log line.
inline constexpr const char* kLogRun = "* ";
inline constexpr const char* kLogError = "! ";
inline constexpr const char* kLogInfo = "  ";

// prefix + current date-time + text (the text begins with a blank).
std::string LogLine(const char* prefix, const std::string& text);
