#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "log/LogFile.h"
#include "platform/Dispatcher.h"
#include "platform/PostGuard.h"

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
  ~TEventLog();
  TEventLog(const TEventLog&) = delete;
  TEventLog& operator=(const TEventLog&) = delete;

  // Trims the front while more lines than the limit are held, then appends;
  // so right after an append the list holds at most limit + 1 lines. The line
  // is cleaned first (CleanText): a text from outside cannot break it up.
  void WriteLog(const std::string& text);

  // Replaces the content with the whole lines at the end of the file (cp1251,
  // split at CR, LF or CR LF; see TLogFile). A missing or unreadable file
  // leaves the list empty. From then on every line is also appended to the
  // file as it is written (the file first replaced by the last lines within
  // the limit). A line the file does not take (a full disk) is written before
  // the next one, as long as the list holds it: once the file takes lines
  // again, it misses none the list still has.
  void LoadFromFile(const std::string& path);

  // Writes every line, cp1251, each ended by CR LF, replacing the file at once
  // (where it cannot be replaced, appending the lines it lacks), and stops
  // appending to it. False when the file could not be written, or may not be
  // (it could not be read, is read-only, or is no file).
  bool SaveToFile(const std::string& path);

  std::vector<std::string> Lines() const;
  std::size_t Count() const;

  // Called on the main thread after each append; a load calls OnReset.
  std::function<void(const TLogChange&)> OnChange;
  std::function<void()> OnReset;
  // Called on the main thread when Log.txt cannot be kept, once until it is
  // written again: the log goes on in memory (and catches up with the file
  // when it can).
  std::function<void(const std::string& problem)> OnFileProblem;

 private:
  TDispatcher& FDispatcher;
  TPostGuard FPosts;
  std::function<int()> FLimit;
  // Tells OnFileProblem of the file's problem, once per failure; called
  // under FLock.
  void ReportFileProblem();
  // Appends to the file the lines it lacks, oldest first; called under FLock.
  void WriteUnwritten();

  mutable std::mutex FLock;
  std::deque<std::string> FLines;
  std::unique_ptr<TLogFile> FFile;  // guarded by FLock
  bool FProblemReported = false;    // guarded by FLock
  std::size_t FUnwritten = 0;       // the last lines of FLines not in the file; guarded by FLock
  std::optional<TDispatcher::TTimerId> FSyncTimer;
};

// The three prefixes of a log line.
inline constexpr const char* kLogRun = "* ";
inline constexpr const char* kLogError = "! ";
inline constexpr const char* kLogInfo = "  ";

// prefix + current date-time + text (the text begins with a blank).
std::string LogLine(const char* prefix, const std::string& text);

// The text of the line that follows a line with the reason for it (a server's
// reply, the system's reason), set in under it: "   Причина: " + reason.
std::string ReasonLineText(const std::string& reason);
