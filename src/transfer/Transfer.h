#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "log/EventLog.h"
#include "net/dialup/Dialer.h"
#include "net/ftp/FTPClient.h"
#include "platform/Dispatcher.h"
#include "platform/FileSnapshot.h"
#include "platform/Messages.h"
#include "platform/PostGuard.h"
#include "platform/Timer.h"
#include "transfer/DeliveryStatus.h"
#include "transfer/Job.h"
#include "transfer/LeftOverCopies.h"
#include "transfer/SharedText.h"
#include "transfer/WorkThread.h"

// The transfer: the one-second cycle on the main thread that queues due
// receivers and stages their files, and the worker `Send` that delivers the
// queued jobs. Holds the run-time state both threads share, under the names
// the window's logic has always used for it.
class TTransfer {
 public:
  TTransfer(TDispatcher& dispatcher, TEventLog& log, TGeneralOptions& options, TMessages& messages,
            TRecieverList& recievers, std::string appPath,
            std::shared_ptr<TDialBackend> dialBackend);
  ~TTransfer();
  TTransfer(const TTransfer&) = delete;
  TTransfer& operator=(const TTransfer&) = delete;

  // Stages the data files of receiver N; may raise (a failed data server
  // request). Set by the window's logic.
  std::function<void(int n)> BuildDataFile;
  // The state of SButSend / SButConf changed; for the window to show.
  std::function<void()> OnButtonsChange;
  // Receiver n's delivery record changed; main thread.
  std::function<void(int n)> OnDeliveryRecorded;

  // The operator pressed SButSend; down is its state after the press.
  void SButSendClick(bool down);
  // One tick of the one-second timer.
  void TimerTimer();
  // Start at launch: the switch goes down, nothing is queued at once.
  void AutoStart();
  // The close has begun (the first thing it does): the timer stops, the jobs
  // not begun are dropped and no dial starts from now on. The grace of the
  // dial and the delivery under way counts from here. Later calls do nothing.
  void BeginClose();
  // Shut-down, after BeginClose (which it calls when it has not been): a
  // dial under way is let end within the grace, then hung up; the delivery
  // under way finishes within the grace, then is aborted; an FTP log-in
  // under way is cut short; and the worker is stopped (parked, or ended)
  // with its terminate request set. A close that waits for a dial says so in
  // the log.
  void StopForClose();
  // Shut-down, after StopForClose: the FTP connection and the dial-up
  // connection go down.
  void HangUpForClose();

  // The dial-up component's events.
  void DialActiveConnection(int handle, const std::string& entryName);
  void DialAsyncEvent(int state, int error, const std::string& messageText);
  void DialError();

  // A dial attempt whose end the dialler never reports counts as failed
  // after this long.
  std::chrono::milliseconds DialDoneLimit{std::chrono::minutes(3)};
  // A close waits this long for a dial or a delivery under way, then hangs
  // the dial up or aborts the delivery. An aborted FTP upload still deletes
  // its temporary file on the server, within TFTPClient::kCleanUpMs more.
  std::chrono::milliseconds DeliveryGrace{std::chrono::seconds(5)};
  // After the grace a close waits at most this long more for a hung-up
  // connection to go.
  std::chrono::milliseconds CloseHangUpLimit{std::chrono::seconds(2)};
  // A tick's round of due receivers works at most this long before the
  // window's events are let in (the window then answers within 100 ms).
  std::chrono::milliseconds TickSlice{40};

  bool SButSendDown() const { return FSButSendDown; }
  bool SButConfEnabled() const { return FSButConfEnabled; }
  bool TimerEnabled() const { return Timer.Enabled(); }
  std::size_t QueuedJobs();

  // Looks for a modem to dial with and remembers whether there is one: without
  // one, no connection is looked for or hung up.
  bool DetectModem();
  bool ModemPresent() const { return FModemPresent; }
  // A dial is under way; stopping now would leave the connection behind.
  bool Dialing() const { return FDialing; }
  // Held by the data file writer while it replaces a staged file.
  std::mutex& StagingLock() { return FFileLock; }
  // A new dial-up phonebook entry, asked of the operator through the dialog
  // set below; 0, ERROR_CANCELLED or the platform's error code.
  int CreateDialEntry(std::string& name) { return Dial.CreateEntry(&name); }
  // The dialog for a new entry, given the modems and the entries there are
  // (a taken name is refused). None: no entry can be created.
  using TNewEntryAsk = std::function<std::optional<TNewEntry>(
      const std::vector<std::string>& devices, const std::vector<std::string>& entries)>;
  void SetNewEntryDialog(TNewEntryAsk ask);
  // The modem status line changed; main thread.
  std::function<void(const std::string&)> OnModemState;

  // Receiver n's delivery record, for its present destination. Main thread.
  TDeliveryRecord DeliveryRecord(int n) const;
  // Status.ini keeps the records of the receivers as they are now (their
  // numbers and destinations) and drops those of others. Main thread, after
  // the receivers were loaded or changed.
  void KeepRecordsOfRecievers();
  // Seconds until receiver n's failed delivery is tried again; none when no
  // retry waits.
  std::optional<int> RetryIn(int n);

 private:
  friend struct TTransferProbe;  // the tests' view of the shared state

  void SetButtons(bool sendDown, bool confEnabled);
  void DropQueuedJobs();
  // Drops the jobs not begun, waits for a dial and a delivery under way to
  // end, and parks the worker. With a grace, a delivery that outlasts it is
  // aborted.
  void StopDeliveries(std::optional<std::chrono::milliseconds> grace);
  std::uint64_t JobGeneration();
  void QueueReciever(int n);
  void RefreshConnection();

  // The worker (SendWorker.cpp).
  void SendExecute();
  void ProcessJob(const TJob& job);
  // Records what became of the job taken, schedules its retry when it
  // failed, and takes it off the queue.
  void EndJob(const TJob& job);
  void RecordOutcome(const TJob& job);
  // Writes Status.ini, at once or when a second has passed since it was last
  // written; a failure is told once.
  void KeepStatus(bool now);
  // Main thread, each tick: retries whose pause is over join the queue.
  void QueueDueRetries();
  // Is this job waiting in the queue, not yet taken? It will send the
  // receiver's newest staged file. FJobLock held.
  bool JobWaiting(const TJob& job) const;
  int RetryPauseAfterFailure(int n);  // FJobLock held
  void Deliver(const TJob& job, bool viaDialup);
  void DeliverCopy(const TJob& job, const TCopyDestination& to, bool viaDialup);
  void DeliverUpload(const TJob& job, const TFtpDestination& to, bool viaDialup);
  void SetConnecting(bool value);
  // Main thread: cancels the FTP client if the worker is connecting with it.
  void CancelConnecting();
  void WireDialer();
  void WireFtpClient();
  std::string TlsFailureText(TTlsFailure failure, const std::string& detail) const;
  bool DialUp(const std::string& entry, int redials);
  void WaitForDialEnd();
  // The dial attempt under way has failed; line is the log's error line.
  void DialFailed(const char* line = " Ошибка связи.");
  // Main thread, on close: the dial under way is given up and hung up.
  void CutDialForClose();
  void JobError();
  void WaitForDestination(const std::string& folder);
  void HangUpIfAsked(bool viaDialup);
  // Is the job being worked on still the head of the queue? A stop empties the
  // queue under the worker's feet, and a restart may queue new jobs.
  bool HeadJobQueued();
  std::string SourceOrStaged(const TJob& job, const std::string& stagedName) const;
  std::unique_ptr<TFileSnapshot> TakeSnapshot(const std::string& path);
  // Main thread, on close: the delivery under way is cut short.
  void AbortDelivery();
  // Writes a log line when enabled; a reason from outside (a server's reply,
  // the system's or the TLS library's reason) follows the line on one of its
  // own, under the same switch. An error line and its reason, written or not,
  // are the job's failure when they are its first.
  void Log(bool enabled, const char* prefix, const std::string& text,
           const std::string& reason = {});

  // Shared run-time state, under the names the window's logic gave it.
  TRecieverList& Recievers;
  const std::string FAppPath;
  std::deque<TJob> FJobList;  // guarded by FJobLock
  std::mutex FJobLock;
  // Counts the times the main thread emptied FJobList (guarded by FJobLock):
  // a job the worker took before a stop must not remove, when it ends, a job
  // queued after the stop.
  std::uint64_t FJobGeneration = 0;
  // The worker has taken the head of FJobList (guarded by FJobLock).
  bool FHeadTaken = false;
  // Staging files: held by the writers while they replace a file and by the
  // delivery while it opens its snapshot of one (TFileSnapshot), never while
  // it sends.
  std::mutex FFileLock;
  std::atomic<bool> FDialDone{false};
  std::atomic<bool> FDialFailed{false};
  std::atomic<bool> FFTPError{false};
  std::atomic<bool> FDialing{false};
  // A close has begun: no dial starts. Set under FDialLock, which the worker
  // holds while it looks at it and marks a dial begun, so that the close
  // either sees the dial under way or no dial begins.
  std::mutex FDialLock;
  std::atomic<bool> FClosing{false};
  std::chrono::steady_clock::time_point FCloseStart{};  // main thread
  std::atomic<bool> FSending{false};
  TSharedText FConnEntry;
  std::atomic<int> FConnHandle{0};
  std::atomic<bool> FModemPresent{false};
  TSharedText PModemState;
  TTimer Timer;
  TDialer Dial;
  // Used on the worker thread; the main thread only cancels a log-in
  // (CancelConnecting), or uses it once the worker has stopped.
  TFTPClient FTPClient1;
  TWorkThread Send;

  TDispatcher& FDispatcher;
  TPostGuard FPosts;
  TEventLog& FLog;
  TGeneralOptions& FOptions;
  TMessages& FMessages;
  std::atomic<bool> FAbortDelivery{false};
  std::uint64_t FTakenGeneration = 0;  // worker only: the generation of the job it took
  // Worker only: the job taken was tried (a copy, an upload or a dial began),
  // and was delivered.
  bool FAttempted = false;
  bool FDelivered = false;
  // The first error line of the job taken that gives a reason (else its first
  // error line), written or not, and that reason: what its receiver's record
  // keeps. A line without one ("Ошибка связи ftp://...") is often followed by
  // the one that says why. The dialler's failure is told on the main thread.
  struct TJobFailure {
    std::string Text;
    std::string Reason;
  };
  std::mutex FFailureLock;
  TJobFailure FJobFailure;  // guarded by FFailureLock
  // Failed deliveries waiting for their pause to end, by receiver (guarded by
  // FJobLock; at most one each), and the pause of each receiver's present run
  // of failures.
  struct TRetry {
    TJob Job;
    int SecondsLeft = 0;
  };
  std::map<int, TRetry> FRetries;
  std::map<int, int> FRetryPause;
  TDeliveryStatus FStatus;
  TLeftOverCopies FLeftOverCopies;  // worker only
  // Worker only.
  std::chrono::steady_clock::time_point FStatusKept{};
  bool FStatusProblemTold = false;
  // Set while the worker connects to an FTP server (closing a connection left
  // open, then logging in), the only time the close may cancel the client:
  // an upload under way is let finish. The lock keeps a cancel from landing
  // after the worker has left that phase.
  std::mutex FConnectingLock;
  bool FConnecting = false;  // guarded by FConnectingLock
  bool FSButSendDown = false;
  bool FSButConfEnabled = true;
  bool FInTick = false;
};
