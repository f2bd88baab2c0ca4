/*
 * Runs the worker side of the delivery queue. SendExecute takes the queue head under FJobLock and
 * records the current generation. ProcessJob dials if the job needs it, then hands the job to the
 * copy or upload path, and EndJob records the outcome, pops the job and may schedule a retry.
 * FAttempted and FDelivered carry one job's outcome from the delivery code to EndJob. Log keeps
 * the job's failure in FJobFailure under FFailureLock.
 */
#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <variant>

#include "platform/AsciiCase.h"
#include "platform/CleanText.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "transfer/Transfer.h"

// The failure record is kept even when logging is off. The first error text wins, but it is
// replaced once by a later error that brings a reason when the first had none. For example, a
// failed login with no reason gives way to a later error with the server's reply.
void TTransfer::Log(bool enabled, const char* prefix, const std::string& text,
                    const std::string& reason) {
  const std::string because = CleanReason(reason);
  if (std::string_view(prefix) == kLogError) {
    std::lock_guard guard(FFailureLock);
    if (FJobFailure.Text.empty() || (FJobFailure.Reason.empty() && !because.empty())) {
      FJobFailure = {text, because};
    }
  }
  if (!enabled) return;
  FLog.WriteLog(LogLine(prefix, text));
  if (!because.empty()) FLog.WriteLog(LogLine(prefix, ReasonLineText(because)));
}

void TTransfer::SendExecute() {
  for (;;) {
    if (Send.Terminated()) {
      KeepStatus(true);
      return;
    }
    std::optional<TJob> taken;
    {
      std::lock_guard guard(FJobLock);
      if (FJobList.empty()) break;
      taken = FJobList.front();
      // The saved generation lets EndJob and HeadJobQueued tell a stop that cleared the queue from
      // the job still being at the head.
      FTakenGeneration = FJobGeneration;
      FHeadTaken = true;
    }
    // These are cleared so that EndJob judges only this job.
    FAttempted = false;
    FDelivered = false;
    {
      std::lock_guard guard(FFailureLock);
      FJobFailure = {};
    }
    const TJob& job = *taken;
    try {
      ProcessJob(job);
    } catch (const std::exception&) {
      JobError();
      EndJob(job);
      // The thread is not suspended on this path, unlike the empty-queue exit below.
      return;  // called again at once and goes on with the rest of the queue
    }
    EndJob(job);
  }
  // The queue is empty: what the last second's deliveries left is written.
  KeepStatus(true);
  Send.Suspend();
}

// If the connection already open has the same entry name, ignoring ASCII case, the job uses it
// without dialling. A failed dial delivers nothing and leaves FAttempted as DialUp set it.
void TTransfer::ProcessJob(const TJob& job) {
  const int redials = FOptions.EdCountDial;
  if (!job.DialEntry) {
    Deliver(job, false);
  } else if (SameIgnoringAsciiCase(*job.DialEntry, FConnEntry.Get())) {
    Deliver(job, true);
  } else if (FModemPresent) {
    if (DialUp(*job.DialEntry, redials)) Deliver(job, true);
  }
  // Otherwise dial-up is impossible here: the job is dropped without a line.
}

bool TTransfer::HeadJobQueued() {
  std::lock_guard guard(FJobLock);
  // A stop empties the queue and starts a new generation: a job queued since
  // is not the one taken, even when it is the same job.
  return !FJobList.empty() && FJobGeneration == FTakenGeneration;
}

// The caller must hold FJobLock. The taken head is skipped so that the job does not match itself;
// in EndJob the head has already been popped, so the whole queue is searched.
bool TTransfer::JobWaiting(const TJob& job) const {
  return std::find(FJobList.begin() + (FHeadTaken ? 1 : 0), FJobList.end(), job) != FJobList.end();
}

void TTransfer::EndJob(const TJob& job) {
  const int n = job.Reciever;
  // A job dropped before any dial or transfer leaves no record and no retry.
  if (FAttempted) {
    RecordOutcome(job);
    KeepStatus(false);
  }
  int pause = 0;
  {
    std::lock_guard guard(FJobLock);
    // A stop has dropped the job, and a close ends every retry.
    if (FJobList.empty() || FJobGeneration != FTakenGeneration) return;
    FJobList.pop_front();
    FHeadTaken = false;
    if (FDelivered) {
      // After a success the next failure starts again from the first pause.
      FRetryPause.erase(n);
    } else if (FAttempted && FOptions.ChkRetry && !Send.Terminated() && !JobWaiting(job)) {
      // The same job still waiting sends the receiver's newest file anyway.
      pause = RetryPauseAfterFailure(n);
      // Only one retry is kept per receiver, and a later failure overwrites it.
      FRetries[n] = TRetry{job, pause};
    }
  }
  if (pause > 0) {
    Log(FOptions.ChkLogErrFiles, kLogError,
        " Повтор передачи через " + std::to_string(pause) + " с: " + job.LogName());
  }
}

// Doubles the receiver's pause up to the ceiling. With a first pause of 30 and a maximum of 300,
// the pauses run 30, 60, 120, 240, 300, 300. A maximum below the first pause is raised to it.
int TTransfer::RetryPauseAfterFailure(int n) {
  const int first = FOptions.EdRetryPause;
  const int ceiling = std::max<int>(first, FOptions.EdRetryPauseMax);
  int& pause = FRetryPause[n];
  pause = pause == 0 ? first : std::min(pause * 2, ceiling);
  return pause;
}

// A failure is recorded with the text and reason that Log kept for this job. The listener is
// called later through FPosts, and it is checked for null only when the posted call runs.
void TTransfer::RecordOutcome(const TJob& job) {
  const int n = job.Reciever;
  const std::string destination = job.RecordName();
  const std::time_t now = std::time(nullptr);
  if (FDelivered) {
    FStatus.RecordSuccess(n, destination, now);
  } else {
    std::lock_guard guard(FFailureLock);
    FStatus.RecordFailure(n, destination, now, FJobFailure.Text, FJobFailure.Reason);
  }
  FPosts.Post([this, n] {
    if (OnDeliveryRecorded) OnDeliveryRecorded(n);
  });
}

// Flushes at most once a second unless now is set. Once a flush failure has been logged, later
// failures write nothing while FStatusProblemTold stays set.
void TTransfer::KeepStatus(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - FStatusKept < std::chrono::seconds(1)) return;
  FStatusKept = time;
  std::string error;
  if (FStatus.Flush(error) || FStatusProblemTold) return;
  FStatusProblemTold = true;
  FLog.WriteLog(LogLine(kLogError, " Не удалось записать " + TDeliveryStatus::FileName() +
                                       (error.empty() ? "." : ": " + error)));
}

void TTransfer::Deliver(const TJob& job, bool viaDialup) {
  if (const auto* copy = std::get_if<TCopyDestination>(&job.Destination)) {
    DeliverCopy(job, *copy, viaDialup);
  } else {
    DeliverUpload(job, std::get<TFtpDestination>(job.Destination), viaDialup);
  }
}

// An existing source file is sent as it is; otherwise the staged file in the receiver's staging
// folder is used. Copies name that file after the destination file, and uploads use "FTP.dat".
std::string TTransfer::SourceOrStaged(const TJob& job, const std::string& stagedName) const {
  if (job.Source && FileExists(job.Source->Folder + job.Source->File)) {
    return job.Source->Folder + job.Source->File;
  }
  return StagingFolder(FAppPath, job.Reciever) + stagedName;
}

std::unique_ptr<TFileSnapshot> TTransfer::TakeSnapshot(const std::string& path) {
  std::lock_guard guard(FFileLock);
  return std::make_unique<TFileSnapshot>(path);
}

void TTransfer::DeliverCopy(const TJob& job, const TCopyDestination& to, bool viaDialup) {
  const std::string target = to.Folder + to.File;
  Log(FOptions.ChkLogFiles, kLogInfo, " Передача: " + target);
  FSending = true;
  // Only a fresh dial-up link may need time before a network folder appears.
  if (viaDialup) WaitForDestination(to.Folder);
  FAttempted = true;
  FLeftOverCopies.BeforeCopy(target);
  const std::unique_ptr<TFileSnapshot> source = TakeSnapshot(SourceOrStaged(job, to.File));
  // Copies from a snapshot taken under FFileLock, and FAbortDelivery can stop the copy partway.
  const std::error_code error = CopySnapshotAtomic(*source, target, FAbortDelivery);
  const bool copied = !error;
  if (copied) FLeftOverCopies.Copied(target);
  FDelivered = copied;
  HangUpIfAsked(viaDialup);
  FSending = false;
  if (copied) {
    Log(FOptions.ChkLogFiles, kLogInfo, " Передано: " + target);
  } else {
    // A source that could not be read is named: the reason is not the destination's.
    const std::string reason = (source->Valid() ? "" : source->Path() + ": ") + error.message();
    Log(FOptions.ChkLogErrFiles, kLogError, " Ошибка при передаче: " + target, reason);
    ReportSystemError("Ошибка при передаче: " + target, error);
  }
}

// Polls every 100 ms for up to EdWaitNet seconds, and skips waiting when that setting is zero or
// negative. A folder that is still missing is logged, but the copy is attempted anyway and then
// fails with its own error.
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
