#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "net/dialup/DialBackend.h"
#include "net/dialup/SimModemScript.h"

// A modem that exists only in its script: each dial walks the entry's states
// on a thread of its own, with the scripted delays, and ends connected, failed
// or never. For tests and demonstrations without a telephone line.
class TSimModemBackend : public TDialBackend {
 public:
  explicit TSimModemBackend(TSimScript script);
  ~TSimModemBackend() override;

  int GetEntryDialParams(TDialParams& params) override;
  int EnumEntries(std::vector<std::string>& names) override;
  int EnumConnections(std::vector<TRasConn>& connections) override;
  int GetConnectStatus(int handle, TRasConnStatus& status) override;
  int HangUp(int handle) override;
  // Adds the entry to the script in memory; it dials with the default states.
  int CreatePhonebookEntry(const TNewEntry& entry) override;
  std::vector<std::string> DialUpAdapters() override;

 protected:
  int StartDial(const TDialParams& params, TNotifier notifier, int& handle) override;

 private:
  using TClock = std::chrono::steady_clock;

  struct TLink {
    std::string Entry;
    TRasConnStatus Status;
    bool Cancelled = false;
    bool HungUp = false;
    // Set after a hang-up: when the link is gone; none: never.
    std::optional<TClock::time_point> GoneAt;
    std::thread Walker;
  };

  void Walk(std::shared_ptr<TLink> link, TSimEntry entry, TNotifier notifier);
  // Forgets hung-up links whose time has come; under FLock.
  void DropGoneLinks();

  TSimScript FScript;
  std::mutex FLock;
  std::condition_variable FWake;
  std::map<int, std::shared_ptr<TLink>> FLinks;
  int FNextHandle = 1;
};
