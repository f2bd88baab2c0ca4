#include <chrono>
#include <thread>

#include "net/dialup/RasTypes.h"
#include "platform/TickCount.h"
#include "platform/TrimBlanks.h"
#include "transfer/Transfer.h"

void TTransfer::WireDialer() {
  Dial.SetDialMode(dmAsync);
  Dial.SetLanguage(TLanguage::Russian);
  Dial.OnActiveConnection = [this](TDialer&, int handle, const TRasConnStatus&, const std::string&,
                                   const std::string& entryName, const std::string&,
                                   const std::string&) { DialActiveConnection(handle, entryName); };
  Dial.OnAsyncEvent = [this](TDialer&, int state, int error, const std::string& messageText) {
    DialAsyncEvent(state, error, messageText);
  };
  Dial.OnError = [this](TDialer&, int, const std::string&) { DialError(); };
}

bool TTransfer::DetectModem() {
  FModemPresent = !Dial.DUNA().empty();
  return FModemPresent;
}

void TTransfer::SetNewEntryDialog(TNewEntryAsk ask) {
  if (!ask) {
    Dial.NewEntryDialog = nullptr;
    return;
  }
  Dial.NewEntryDialog = [this, ask = std::move(ask)](const std::vector<std::string>& devices) {
    // As they are now: the operator may have added one outside the program.
    Dial.GetEntries();
    return ask(devices, Dial.Entries());
  };
}

void TTransfer::DialActiveConnection(int handle, const std::string& entryName) {
  FConnEntry.Set(std::string(TrimBlanks(entryName)));
  FConnHandle = handle;
}

void TTransfer::DialFailed(const char* line) {
  FConnHandle = 0;
  Dial.HangUp();
  FConnEntry.Set("");
  Log(FOptions.ChkLogErrConnect, kLogError, line);
  FDialing = false;
  // The worker reads FDialFailed once it sees FDialDone: this order matters.
  FDialFailed = true;
  FDialDone = true;
}

void TTransfer::CutDialForClose() {
  // The dial ends as failed before the hang-up, whose wait lets the dial's
  // late events in: they find no dial under way and are dropped. The worker,
  // let go, dials no more (the close has begun) and parks.
  FConnHandle = 0;
  Log(FOptions.ChkLogErrConnect, kLogError, " Завершение работы: набор номера прерван.");
  FDialing = false;
  FDialFailed = true;
  FDialDone = true;
  // The wait for the link to go is bounded since the close began.
  Dial.HangUp();
  FConnEntry.Set("");
}

void TTransfer::DialAsyncEvent(int state, int error, const std::string& messageText) {
  // After the close has ended the dial, what the modem still reports of it
  // changes nothing.
  if (FClosing && !FDialing) return;
  if (error != 0) {
    DialFailed();
  } else if (state == RASCS_Connected) {
    Log(FOptions.ChkLogConnect, kLogInfo,
        " Установлено соединение с \"" + FConnEntry.Get() + "\".");
    FDialFailed = false;
    FDialDone = true;
  }
  if (!TrimBlanks(messageText).empty()) PModemState.Set(" " + messageText);
}

void TTransfer::DialError() { DialFailed(); }

void TTransfer::RefreshConnection() {
  if (FModemPresent) Dial.GetConnections();
}

bool TTransfer::DialUp(const std::string& entry, int redials) {
  if (!FConnEntry.Get().empty()) {
    Dial.HangUpConn(FConnHandle);
    FConnEntry.Set("");
  }
  for (;;) {
    // Before the dial is marked begun: a close that ends it may come at once.
    FDialDone = false;
    {
      // No dial begins once a close has: the close sees either this dial
      // under way or none.
      std::lock_guard guard(FDialLock);
      if (FClosing) return false;
      FDialing = true;
    }
    FAttempted = true;
    Dial.SetEntry(entry);
    Log(FOptions.ChkLogConnect, kLogInfo, " Установка соединения с \"" + entry + "\".");
    Dial.DialEntry();
    WaitForDialEnd();
    FDialing = false;
    if (!FDialFailed) return true;
    // A job the operator dropped by stopping transfer is not dialled again.
    const auto givenUp = [this] { return Send.Terminated() || !HeadJobQueued(); };
    if (!FOptions.ChkComAutoDial || redials <= 0 || givenUp()) return false;
    --redials;
    const std::uint32_t pause = static_cast<std::uint32_t>(FOptions.EdPause) * 1000u;
    const std::uint32_t start = GetTickCount();
    while (GetTickCount() - start < pause) {
      if (givenUp()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

void TTransfer::WaitForDialEnd() {
  // The dialler reports the end of every attempt; one that never does (a
  // modem that hangs) must not hold the worker and every later job forever.
  const auto deadline = std::chrono::steady_clock::now() + DialDoneLimit;
  while (!FDialDone) {
    if (std::chrono::steady_clock::now() >= deadline) {
      PModemState.Set(" Нет ответа от модема.");
      DialFailed();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TTransfer::HangUpIfAsked(bool viaDialup) {
  if (!viaDialup || FConnEntry.Get().empty() || !FOptions.ChkComAutoDisconnect) return;
  Dial.HangUpConn(FConnHandle);
  FConnEntry.Set("");
  Dial.GetConnections();
  PModemState.Set("");
}

void TTransfer::HangUpForClose() {
  try {
    if (FTPClient1.Connected()) FTPClient1.Disconnect();
  } catch (const std::exception&) {
    // Closing anyway.
  }
  Dial.HangUp();
  FConnEntry.Set("");
}
