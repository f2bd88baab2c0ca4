#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/dialup/RasTypes.h"

// The remote access functions the dialler needs, over whatever really dials.
// Every function returns 0 or an error code of RasTypes.h.
class TDialBackend {
 public:
  // Called on a thread of the backend, once per state change of a dial, in
  // order; the last call carries RASCS_Connected or a non-zero error.
  using TNotifier = std::function<void(int state, int error)>;

  virtual ~TDialBackend() = default;

  // Fills the dial parameters of params.EntryName;
  // ERROR_CANNOT_FIND_PHONEBOOK_ENTRY when there is no such entry.
  virtual int GetEntryDialParams(TDialParams& params) = 0;

  // With a notifier: starts the dial and returns. Without one: returns when the
  // dial has connected (0) or failed (its error), or ERROR_REQUEST_TIMEOUT after
  // SyncDialLimit. The handle is set whenever a connection was begun, also on
  // failure, and must then be hung up.
  int Dial(const TDialParams& params, TNotifier notifier, int& handle);

  std::string GetErrorString(int error) const;
  virtual int EnumEntries(std::vector<std::string>& names) = 0;
  virtual int EnumConnections(std::vector<TRasConn>& connections) = 0;
  // ERROR_INVALID_HANDLE once the connection is gone.
  virtual int GetConnectStatus(int handle, TRasConnStatus& status) = 0;
  // Begins to end the connection; GetConnectStatus tells when it is gone.
  virtual int HangUp(int handle) = 0;
  virtual int CreatePhonebookEntry(const TNewEntry& entry) = 0;

  // The dial-up devices of the machine, sorted; empty when dialling is impossible.
  virtual std::vector<std::string> DialUpAdapters() = 0;

  // A synchronous dial that neither connects nor fails within this is abandoned.
  std::chrono::milliseconds SyncDialLimit{std::chrono::minutes(3)};

 protected:
  virtual int StartDial(const TDialParams& params, TNotifier notifier, int& handle) = 0;
};
