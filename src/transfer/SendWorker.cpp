#include <chrono>
#include <exception>
#include <thread>

#include "platform/FileSystem.h"
#include "transfer/Transfer.h"

namespace {

// The entry names are compared with only the Latin letters folded, as the
// phonebook does; Cyrillic must match exactly.
bool SameEntry(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

void TTransfer::Log(bool enabled, const char* prefix, const std::string& text) {
  if (enabled) FLog.WriteLog(LogLine(prefix, text));
}

void TTransfer::SendExecute() {
  for (;;) {
    if (Send.Terminated()) return;
    {
      std::lock_guard guard(FJobLock);
      if (FJobList.empty()) break;
    }
    try {
      ProcessHeadJob();
    } catch (const std::exception&) {
      JobError();
      return;  // called again at once and goes on with the rest of the queue
    }
    RemoveHeadJob();
  }
  Send.Suspend();
}

void TTransfer::ProcessHeadJob() {
  const int redials = FOptions.EdCountDial;
  std::string line;
  {
    std::lock_guard guard(FJobLock);
    if (FJobList.empty()) return;
    line = FJobList.front();
    FTakenGeneration = FJobGeneration;
  }
  const TJob job = ParseJobLine(line);
  if (job.Entry.empty()) {
    Deliver(job, false);
  } else if (SameEntry(job.Entry, FConnEntry.Get())) {
    Deliver(job, true);
  } else if (FModemPresent) {
    if (DialUp(job.Entry, redials)) Deliver(job, true);
  }
  // Otherwise dial-up is impossible here: the job is dropped without a line.
}

bool TTransfer::HeadJobQueued() {
  std::lock_guard guard(FJobLock);
  // A stop empties the queue and starts a new generation: a job queued since
  // is not the one taken, even when its line reads the same.
  return !FJobList.empty() && FJobGeneration == FTakenGeneration;
}

void TTransfer::RemoveHeadJob() {
  std::lock_guard guard(FJobLock);
  if (!FJobList.empty() && FJobGeneration == FTakenGeneration) FJobList.pop_front();
}

void TTransfer::Deliver(const TJob& job, bool viaDialup) {
  if (job.FtpFlag == "0") {
    DeliverCopy(job, viaDialup);
  } else {
    DeliverUpload(job, viaDialup);
  }
}

std::string TTransfer::SourceOrStaged(const TJob& job, const std::string& stagedName) const {
  if (!job.SourcePath.empty() && !job.SourceFile.empty() &&
      FileExists(job.SourcePath + job.SourceFile)) {
    return job.SourcePath + job.SourceFile;
  }
  return StagingFolder(FAppPath, std::stoi(job.N)) + stagedName;
}

std::unique_ptr<TFileSnapshot> TTransfer::TakeSnapshot(const std::string& path) {
  std::lock_guard guard(FFileLock);
  return std::make_unique<TFileSnapshot>(path);
}

void TTransfer::DeliverCopy(const TJob& job, bool viaDialup) {
  const std::string target = job.DestPath + job.DestFile;
  Log(FOptions.ChkLogFiles, kLogInfo, " Передача: " + target);
  FSending = true;
  if (viaDialup) WaitForDestination(job.DestPath);
  const bool copied =
      CopySnapshotAtomic(*TakeSnapshot(SourceOrStaged(job, job.DestFile)), target, FAbortDelivery);
  HangUpIfAsked(viaDialup);
  FSending = false;
  if (copied) {
    Log(FOptions.ChkLogFiles, kLogInfo, " Передано: " + target);
  } else {
    Log(FOptions.ChkLogErrFiles, kLogError, " Ошибка при передаче: " + target);
  }
}

void TTransfer::WaitForDestination(const std::string& folder) {
  const int waitSeconds = FOptions.EdWaitNet;
  if (!DirectoryExists(folder) && waitSeconds > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    PModemState.Set("Ожидание входа в сеть...");
    while (!DirectoryExists(folder) && std::chrono::steady_clock::now() < deadline &&
           !Send.Terminated() && !FAbortDelivery) {
      // A network folder behind a fresh connection appears within seconds;
      // a short pause keeps the poll from burning the processor meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    PModemState.Set("");
  }
  if (!DirectoryExists(folder)) {
    Log(FOptions.ChkLogErrFiles, kLogError, " Каталог не найден: " + folder);
  }
}
