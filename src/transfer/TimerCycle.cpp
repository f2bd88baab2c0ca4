#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "transfer/Transfer.h"

namespace {

const char* const kStopWhileDialing =
    "Программа устанавливает соединение.\r\n"
    "После установки соединения или сообщения об ошибке\r\n"
    "нажмите на кнопку \"Передача\" повторно.";

}  // namespace

TTransfer::TTransfer(TDispatcher& dispatcher, TEventLog& log, TGeneralOptions& options,
                     TMessages& messages, TRecieverList& recievers, std::string appPath,
                     std::shared_ptr<TDialBackend> dialBackend)
    : Recievers(recievers),
      FAppPath(std::move(appPath)),
      FConnEntry(nullptr),
      PModemState(&dispatcher),
      Timer(dispatcher),
      Dial(dispatcher, std::move(dialBackend)),
      Send(dispatcher, TWorkThreadSettings{wtpNormal, false, {}}),
      FDispatcher(dispatcher),
      FPosts(dispatcher),
      FLog(log),
      FOptions(options),
      FMessages(messages),
      FStatus(FAppPath) {
  Timer.OnTimer = [this] { TimerTimer(); };
  PModemState.OnChange = [this](const std::string& text) {
    if (OnModemState) OnModemState(text);
  };
  Send.OnExecute = [this](TWorkThread&, float, bool&) { SendExecute(); };
  WireDialer();
  WireFtpClient();
}

TTransfer::~TTransfer() { Timer.SetEnabled(false); }

std::size_t TTransfer::QueuedJobs() {
  std::lock_guard guard(FJobLock);
  return FJobList.size();
}

TDeliveryRecord TTransfer::DeliveryRecord(int n) const {
  const TRecieverRec* rec = Recievers.Reciever(n);
  if (rec == nullptr) return {};
  return FStatus.Get(n, DeliveryDestination(*rec));
}

void TTransfer::KeepRecordsOfRecievers() {
  TKeptRecords kept;
  for (int n = 1; n <= Recievers.Count(); ++n) {
    if (const TRecieverRec* rec = Recievers.Reciever(n)) kept[n] = DeliveryDestination(*rec);
  }
  FStatus.KeepOnly(kept);
}

std::optional<int> TTransfer::RetryIn(int n) {
  std::lock_guard guard(FJobLock);
  const auto found = FRetries.find(n);
  if (found == FRetries.end()) return std::nullopt;
  return found->second.SecondsLeft;
}

std::uint64_t TTransfer::JobGeneration() {
  std::lock_guard guard(FJobLock);
  return FJobGeneration;
}

void TTransfer::DropQueuedJobs() {
  std::lock_guard guard(FJobLock);
  FJobList.clear();
  FHeadTaken = false;
  FRetries.clear();
  FRetryPause.clear();
  ++FJobGeneration;
}

void TTransfer::SetButtons(bool sendDown, bool confEnabled) {
  FSButSendDown = sendDown;
  FSButConfEnabled = confEnabled;
  if (OnButtonsChange) OnButtonsChange();
}

void TTransfer::SButSendClick(bool down) {
  if (!down && FDialing) {
    Timer.SetEnabled(false);
    FMessages.Inform(kStopWhileDialing);
    DropQueuedJobs();
    SetButtons(true, FSButConfEnabled);
    return;
  }
  Timer.SetEnabled(down && Recievers.Count() > 0);
  SetButtons(down, !down);
  if (Timer.Enabled()) {
    FLog.WriteLog(LogLine(kLogInfo, " Запуск передачи данных."));
    RunShowingFailure(FMessages, [this] {
      RefreshConnection();
      for (int n = 1; n <= Recievers.Count(); ++n) {
        const TRecieverRec* rec = Recievers.Reciever(n);
        if (rec != nullptr && rec->SendEnabled && !rec->Transfer.FileName.empty()) QueueReciever(n);
      }
    });
    return;
  }
  StopDeliveries(std::nullopt);
  FLog.WriteLog(LogLine(kLogInfo, " Остановка передачи данных."));
  PModemState.Set("");
}

void TTransfer::AutoStart() {
  Timer.SetEnabled(Recievers.Count() > 0);
  SetButtons(true, false);
  FLog.WriteLog(LogLine(
      kLogInfo, Timer.Enabled() ? " Запуск передачи данных." : " Остановка передачи данных."));
}

void TTransfer::TimerTimer() {
  // A tick that waits for the data server or shows a failure must not be
  // entered again by the ticks that come meanwhile; missed ticks are not
  // made up.
  if (FInTick || FClosing) return;
  FInTick = true;
  RunShowingFailure(FMessages, [this] {
    RefreshConnection();
    const int count = Recievers.Count();
    for (int n = 1; n <= count; ++n) {
      const TRecieverRec* rec = Recievers.Reciever(n);
      if (rec != nullptr && rec->SendEnabled) --Recievers.Slot(n).Countdown;
    }
    QueueDueRetries();
    // A round of many due receivers lets the window's events in now and
    // then. A stop or a close among them drops the queued jobs and ends the
    // round: the receivers not reached stay due.
    const std::uint64_t generation = JobGeneration();
    auto lastYield = std::chrono::steady_clock::now();
    for (int n = 1; n <= count; ++n) {
      const TRecieverRec* rec = Recievers.Reciever(n);
      if (rec == nullptr || !rec->SendEnabled || rec->Transfer.FileName.empty() ||
          Recievers.Slot(n).Countdown > 0) {
        continue;
      }
      if (std::chrono::steady_clock::now() - lastYield >= TickSlice) {
        FDispatcher.Pump();
        lastYield = std::chrono::steady_clock::now();
        if (!Timer.Enabled() || JobGeneration() != generation) break;
      }
      Recievers.Slot(n).Countdown = CountdownOf(*rec);
      QueueReciever(n);
    }
  });
  FInTick = false;
}

void TTransfer::QueueDueRetries() {
  bool queued = false;
  {
    std::lock_guard guard(FJobLock);
    for (auto retry = FRetries.begin(); retry != FRetries.end();) {
      const int n = retry->first;
      if (n < 1 || n > Recievers.Count()) {
        retry = FRetries.erase(retry);
        continue;
      }
      // A receiver due now is built afresh this tick, which replaces its retry.
      const bool dueNow = Recievers.Slot(n).Countdown <= 0;
      if (--retry->second.SecondsLeft > 0 || dueNow) {
        ++retry;
        continue;
      }
      // Behind every job queued before it; the same job still waiting sends
      // the same file.
      if (!JobWaiting(retry->second.Job)) FJobList.push_back(retry->second.Job);
      retry = FRetries.erase(retry);
      queued = true;
    }
  }
  if (queued) Send.Resume();
}

void TTransfer::QueueReciever(int n) {
  // The file is staged before its job is queued: a worker still busy with an
  // earlier job would otherwise take the new one at once and send the
  // previous file, or find none. A failed build still leaves its job queued.
  std::exception_ptr failure;
  try {
    if (BuildDataFile) BuildDataFile(n);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    // The new file replaces a failed one waiting for its retry, and the same
    // job still waiting will send it: the queue holds one job of a receiver at
    // most, however long its destination stays away.
    TJob job = MakeJob(*Recievers.Reciever(n), n);
    std::lock_guard guard(FJobLock);
    if (const auto retry = FRetries.find(n); retry != FRetries.end() && retry->second.Job == job)
      FRetries.erase(retry);
    if (!JobWaiting(job)) FJobList.push_back(std::move(job));
  }
  if (failure) std::rethrow_exception(failure);
  // Unconditionally: a worker that has just found the queue empty and is
  // about to park itself must not sleep on this job.
  Send.Resume();
}

void TTransfer::StopDeliveries(std::optional<std::chrono::milliseconds> grace) {
  // Jobs not yet begun are dropped before the waits: the worker would
  // otherwise start the next one meanwhile.
  DropQueuedJobs();
  const auto start = std::chrono::steady_clock::now();
  const auto graceOver = [grace, start] {
    return grace && std::chrono::steady_clock::now() - start >= *grace;
  };
  FDispatcher.WaitWhile([this, &graceOver] {
    if (FDialing && graceOver()) CutDialForClose();
    return FDialing.load();
  });
  // The client clears its cancel as each of its steps begins, so the abort is
  // repeated until the delivery is over.
  FDispatcher.WaitWhile([this, &graceOver] {
    if (!FSending) return false;
    if (graceOver()) AbortDelivery();
    return true;
  });
  if (!Send.Suspended()) Send.Suspend();
}

void TTransfer::BeginClose() {
  if (FClosing) return;
  Timer.SetEnabled(false);
  FCloseStart = std::chrono::steady_clock::now();
  Dial.LimitHangUpWaits(FCloseStart + DeliveryGrace + CloseHangUpLimit);
  {
    std::lock_guard guard(FDialLock);
    FClosing = true;
  }
  DropQueuedJobs();
}

void TTransfer::StopForClose() {
  BeginClose();
  // A dial under way is let end within a short grace, then hung up, and a
  // delivery under way is let finish within it, then aborted: either ends as
  // a failed transfer, whatever the modem or the FTP time limit, so that
  // neither a modem that dials for long nor a slow or silent server can hold
  // the close. The grace counts from the close's start.
  const auto remaining = std::max<std::chrono::steady_clock::duration>(
      FCloseStart + DeliveryGrace - std::chrono::steady_clock::now(),
      std::chrono::steady_clock::duration::zero());
  if (FDialing) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(remaining).count();
    FLog.WriteLog(
        LogLine(kLogInfo, " Завершение работы: ожидание окончания набора номера, не более " +
                              std::to_string(seconds) + " с."));
  }
  StopDeliveries(std::chrono::duration_cast<std::chrono::milliseconds>(remaining));
  Send.Terminate();
  // Neither wait covers the log-in of an upload, and with no FTP time limit
  // a silent server would hold it for ever. It is cut short, and the close
  // goes on only once the worker has stopped: the job's lines then come
  // before the end line, and the FTP client is free. The client clears its
  // cancel flag as each of its operations begins, and a cancelled log-in
  // still says QUIT and waits for the answer, so the cancel is repeated
  // until the worker is out of the log-in. A delivery the worker began only
  // after the waits above (as its dial connected) is aborted once the grace
  // is over.
  FDispatcher.WaitWhile([this] {
    CancelConnecting();
    if (std::chrono::steady_clock::now() - FCloseStart >= DeliveryGrace) AbortDelivery();
    return !Send.Parked() && !Send.Finished();
  });
}
