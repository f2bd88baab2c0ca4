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
  if (!FFile) return;
  if (FFile->Problem().empty()) {
    FProblemReported = false;  // written again: the next failure is told too
    return;
  }
  if (FProblemReported) return;
  FProblemReported = true;
  FPosts.Post([this, problem = FFile->Problem()] {
    if (OnFileProblem) OnFileProblem(problem);
  });
}

void TEventLog::WriteUnwritten() {
  while (FUnwritten > 0 && FFile->Append(FLines[FLines.size() - FUnwritten])) --FUnwritten;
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
    if (FFile) {
      // The lines the file did not take come first, as far as the list holds them.
      FUnwritten = std::min(FUnwritten + 1, FLines.size());
      WriteUnwritten();
      // Grown to twice the limit, the file is cut back to what the list holds.
      if (FUnwritten == 0 && FFile->LinesInFile() > 2 * std::max<std::size_t>(limit, 1)) {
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
  file->Open({keptFrom, loaded.end()});
  {
    std::lock_guard guard(FLock);
    FLines.assign(loaded.begin(), loaded.end());
    FFile = std::move(file);
    FUnwritten = 0;
    FProblemReported = false;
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
    TLogFile file(path);
    const bool saved = file.Rewrite(lines);
    if (!saved) {
      ReportSystemError(
          file.Problem().empty() ? "Файл журнала не записан \"" + path + "\"" : file.Problem(), {});
    }
    return saved;
  }
  // Where the file cannot be replaced, it takes the lines it lacks.
  bool saved = FFile->Rewrite(lines);
  if (saved) {
    FUnwritten = 0;
  } else {
    WriteUnwritten();
    saved = FUnwritten == 0 && FFile->IsOpen();
  }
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
