#include "log/EventLog.h"

#include "platform/CleanText.h"
#include "platform/Cp1251.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextLines.h"

TEventLog::TEventLog(TDispatcher& dispatcher, std::function<int()> limit)
    : FDispatcher(dispatcher), FPosts(dispatcher), FLimit(std::move(limit)) {}

TEventLog::~TEventLog() {
  if (FSyncTimer) FDispatcher.StopTimer(*FSyncTimer);
}

void TEventLog::ReportFileProblem() {
  if (FProblemReported || !FFile || FFile->Problem().empty()) return;
  FProblemReported = true;
  FPosts.Post([this, problem = FFile->Problem()] {
    if (OnFileProblem) OnFileProblem(problem);
  });
}

void TEventLog::WriteLog(const std::string& text) {
  const std::string line = CleanText(text);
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
    if (FFile && FFile->IsOpen()) {
      // Grown to twice the limit, the file is cut back to what the list holds.
      if (FFile->Append(line) && FFile->LinesInFile() > 2 * std::max<std::size_t>(limit, 1)) {
        FFile->Rewrite({FLines.begin(), FLines.end()});
      }
      ReportFileProblem();
    }
    // Posting under the lock keeps the view's order the order of the calls.
    FPosts.Post([this, change = std::move(change)] {
      if (OnChange) OnChange(change);
    });
  }
}

void TEventLog::LoadFromFile(const std::string& path) {
  auto file = std::make_unique<TLogFile>(path);
  const std::vector<std::string> loaded = file->ReadTail();
  const auto limit = static_cast<std::size_t>(std::max(FLimit(), 0));
  const auto keptFrom = loaded.end() - static_cast<long>(std::min(loaded.size(), limit));
  file->Rewrite({keptFrom, loaded.end()});
  {
    std::lock_guard guard(FLock);
    FLines.assign(loaded.begin(), loaded.end());
    FFile = std::move(file);
    ReportFileProblem();
  }
  // Appended lines reach the disk within a second, without a flush per line.
  if (!FSyncTimer) {
    FSyncTimer = FDispatcher.StartTimer(std::chrono::seconds(1), [this] {
      std::lock_guard guard(FLock);
      if (FFile) FFile->Sync();
    });
  }
  if (OnReset) OnReset();
}

bool TEventLog::SaveToFile(const std::string& path) {
  if (FSyncTimer) FDispatcher.StopTimer(*FSyncTimer);
  FSyncTimer.reset();
  std::lock_guard guard(FLock);
  const std::vector<std::string> lines(FLines.begin(), FLines.end());
  if (!FFile || FFile->Path() != path) {
    const std::error_code error = WriteFileAtomic(path, TextFileContent(lines));
    if (error) ReportSystemError("Файл журнала не записан \"" + path + "\"", error);
    return !error;
  }
  const bool saved = FFile->Rewrite(lines);
  FFile->Close();
  ReportFileProblem();
  return saved;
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

std::string ReasonLineText(const std::string& reason) { return "   Причина: " + reason; }
