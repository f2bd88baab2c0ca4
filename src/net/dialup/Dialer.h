#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/dialup/DialBackend.h"
#include "net/dialup/DialStateText.h"
#include "platform/Dispatcher.h"
#include "platform/PostGuard.h"

enum TDialMode { dmAsync = 0, dmSync = 1 };

// The dial-up component: lists phonebook entries and active connections, dials
// an entry (asynchronously with state notifications, or synchronously), hangs
// up, and creates new entries. Functions return 0 or the backend's error code.
//
// The owning thread is the one whose dispatcher is given; asynchronous dial
// notifications are posted to it and reach OnAsyncEvent there, one at a time
// and in their order. DialEntry, GetConnections and HangUpConn may be called
// from another thread; their own events then run on that thread.
class TDialer {
 public:
  TDialer(TDispatcher& dispatcher, std::shared_ptr<TDialBackend> backend);
  TDialer(const TDialer&) = delete;
  TDialer& operator=(const TDialer&) = delete;

  // Events; each is skipped when unassigned.
  std::function<void(TDialer& sender, const std::string& entryName)> OnEntryGet;
  std::function<void(TDialer& sender)> OnDialing;
  std::function<void(TDialer& sender)> OnConnect;
  std::function<void(TDialer& sender, int errorCode, const std::string& errorMessage)>
      OnNotConnected;
  std::function<void(TDialer& sender, int state, int error, const std::string& messageText)>
      OnAsyncEvent;
  std::function<void(TDialer& sender, int errorCode, const std::string& errorMessage)> OnError;
  std::function<void(TDialer& sender, int handle, const TRasConnStatus& status,
                     const std::string& statusString, const std::string& entryName,
                     const std::string& deviceType, const std::string& deviceName)>
      OnActiveConnection;

  // The new-entry dialog, given the dial-up devices to offer; nothing when the
  // operator cancels.
  std::function<std::optional<TNewEntry>(const std::vector<std::string>& devices)> NewEntryDialog;

  TDialMode DialMode() const { return FDialMode; }
  void SetDialMode(TDialMode mode) { FDialMode = mode; }
  const std::vector<std::string>& Entries() const { return FEntries; }
  const std::string& Entry() const { return FEntry; }
  // Longer names are cut to 256 characters.
  void SetEntry(const std::string& entry);
  TLanguage Language() const { return FLanguage; }
  void SetLanguage(TLanguage language) { FLanguage = language; }
  const std::string& ServerIP() const { return FServerIP; }
  const std::string& ClientIP() const { return FClientIP; }
  const std::vector<std::string>& DUNA() const { return FDUNA; }
  const std::string& DUNA_Key() const { return FDUNAKey; }
  unsigned BytesXmit() const { return FBytesXmit; }
  unsigned BytesRecv() const { return FBytesRecv; }
  unsigned ConnectionSpeed() const { return FConnectionSpeed; }
  // The connection of the last DialEntry; 0 before its dial request.
  int ConnHandle() const { return FConnHandle; }

  // HangUpConn gives up waiting for the connection to go after this and
  // returns ERROR_REQUEST_TIMEOUT.
  std::chrono::milliseconds HangUpLimit{std::chrono::seconds(30)};
  // From now on no hang-up waits for its connection past this moment (a close
  // that must end in time): the backend is still told to hang up. From any
  // thread.
  void LimitHangUpWaits(std::chrono::steady_clock::time_point until) {
    FHangUpWaitsUntil = until.time_since_epoch().count();
  }

  int DialEntry();
  int GetEntries();
  int GetConnections();
  int HangUp() { return HangUpConn(FConnHandle); }
  int HangUpConn(int handle);
  // Asks NewEntryDialog and writes the entry; ERROR_CANCELLED when the operator
  // cancels, ERROR_CALL_NOT_IMPLEMENTED without a dialog. The name the operator
  // gave goes to `name` when one is passed.
  int CreateEntry(std::string* name = nullptr);
  // Fills DUNA; true when the backend reports at least one device.
  bool FindDialUpAdapters();
  std::string StateText(int state, int error) const;

 private:
  void Deliver(int state, int error);

  TDispatcher& FDispatcher;
  TPostGuard FPosts;
  std::shared_ptr<TDialBackend> FBackend;
  const std::thread::id FOwnerThread;

  TDialMode FDialMode = dmAsync;
  std::vector<std::string> FEntries;
  std::string FEntry;
  TLanguage FLanguage = TLanguage::English;
  std::string FServerIP;
  std::string FClientIP;
  std::vector<std::string> FDUNA;
  std::string FDUNAKey;
  unsigned FBytesXmit = 0;
  unsigned FBytesRecv = 0;
  unsigned FConnectionSpeed = 0;
  std::atomic<int> FConnHandle{0};
  std::atomic<std::chrono::steady_clock::rep> FHangUpWaitsUntil{
      std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
};
