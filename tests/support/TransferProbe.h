#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "transfer/Transfer.h"

// The run-time state a transfer shares between its threads, open to the
// tests: they queue jobs, play the worker's flags and watch the dialler, the
// FTP client and the worker.
struct TTransferProbe {
  explicit TTransferProbe(TTransfer& transfer)
      : FJobList(transfer.FJobList),
        FJobLock(transfer.FJobLock),
        FDialFailed(transfer.FDialFailed),
        FFTPError(transfer.FFTPError),
        FDialing(transfer.FDialing),
        FSending(transfer.FSending),
        FConnEntry(transfer.FConnEntry),
        FConnHandle(transfer.FConnHandle),
        PModemState(transfer.PModemState),
        Dial(transfer.Dial),
        FTPClient1(transfer.FTPClient1),
        Send(transfer.Send),
        FTransfer(transfer) {}

  // Nothing queued, nothing being delivered, the worker parked.
  bool WorkerIdle() const { return FTransfer.QueuedJobs() == 0 && !FSending && Send.Suspended(); }

  std::deque<TJob>& FJobList;  // guarded by FJobLock
  std::mutex& FJobLock;
  std::atomic<bool>& FDialFailed;
  std::atomic<bool>& FFTPError;
  std::atomic<bool>& FDialing;
  std::atomic<bool>& FSending;
  TSharedText& FConnEntry;
  std::atomic<int>& FConnHandle;
  TSharedText& PModemState;
  TDialer& Dial;
  TFTPClient& FTPClient1;
  TWorkThread& Send;

 private:
  TTransfer& FTransfer;
};
