/*
 * Runs dial-up connections through a backend. DialEntry runs HangUp, then dials the chosen entry
 * either synchronously or with state reports posted to the dispatcher. The same class lists
 * entries and live connections, hangs up with a bounded wait, and creates entries through an
 * injected dialog. Names are cut to fixed character counts before they reach callbacks. The
 * constructing thread is the owner, whose queue a hang-up wait pumps.
 */
#include "net/dialup/Dialer.h"

#include <algorithm>

namespace {

// Cuts UTF-8 text after the given number of characters.
std::string CutCharacters(const std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte not of the form 10xxxxxx starts a character, and the text is cut before the start of
    // character characters+1. For example, "ab" cut at 1 keeps "a".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == characters) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

TDialer::TDialer(TDispatcher& dispatcher, std::shared_ptr<TDialBackend> backend)
    : FDispatcher(dispatcher),
      FPosts(dispatcher),
      FBackend(std::move(backend)),
      FOwnerThread(std::this_thread::get_id()) {
  FindDialUpAdapters();
}

void TDialer::SetEntry(const std::string& entry) { FEntry = CutCharacters(entry, 256); }

int TDialer::DialEntry() {
  HangUp();
  TDialParams params;
  params.EntryName = FEntry;
  int error = FBackend->GetEntryDialParams(params);
  if (error != 0) {
    if (OnError) OnError(*this, error, "GetEntryDialParams failed");
    return error;
  }
  // Cleared before the dial so that a failed start leaves no old handle; the backend's handle then
  // replaces it.
  FConnHandle = 0;
  int handle = 0;
  if (FDialMode == dmSync) {
    if (OnDialing) OnDialing(*this);
    error = FBackend->Dial(params, nullptr, handle);
    FConnHandle = handle;
    if (error == 0) {
      if (OnConnect) OnConnect(*this);
    } else {
      // A dial that failed after beginning a connection still holds a handle, and it is hung up
      // before OnNotConnected is told.
      if (handle != 0) HangUpConn(handle);
      if (OnNotConnected) OnNotConnected(*this, error, FBackend->GetErrorString(error));
    }
    return error;
  }

  if (OnDialing) OnDialing(*this);
  // The backend may report after the dialer is gone: a late notification is
  // dropped.
  error = FBackend->Dial(
      params,
      [post = FPosts.Poster(), this](int state, int stateError) {
        post([this, state, stateError] { Deliver(state, stateError); });
      },
      handle);
  FConnHandle = handle;
  if (error != 0 && OnError) OnError(*this, error, FBackend->GetErrorString(error));
  return error;
}

void TDialer::Deliver(int state, int error) {
  if (OnAsyncEvent) OnAsyncEvent(*this, state, error, StateText(state, error));
}

int TDialer::GetEntries() {
  FEntries.clear();
  std::vector<std::string> names;
  const int error = FBackend->EnumEntries(names);
  if (error != 0) return error;
  for (const std::string& name : names) {
    FEntries.push_back(CutCharacters(name, 256));
    if (OnEntryGet) OnEntryGet(*this, FEntries.back());
  }
  return 0;
}

int TDialer::GetConnections() {
  std::vector<TRasConn> connections;
  const int error = FBackend->EnumConnections(connections);
  if (error != 0) return error;
  for (const TRasConn& connection : connections) {
    // A connection that cannot be queried shows its own failure, never the
    // status of the one listed before it.
    TRasConnStatus status;
    const int statusError = FBackend->GetConnectStatus(connection.Handle, status);
    // A failed query becomes a Disconnected status carrying the query's error, so its text is that
    // error's message.
    if (statusError != 0) status = TRasConnStatus{RASCS_Disconnected, statusError, {}, {}};
    // Active connections are always reported with the English texts.
    const std::string text = DialStateText(status.State, status.Error, TLanguage::English);
    if (OnActiveConnection) {
      OnActiveConnection(
          *this, connection.Handle, status, text, CutCharacters(connection.EntryName, 256),
          CutCharacters(connection.DeviceType, 16), CutCharacters(connection.DeviceName, 128));
    }
  }
  return 0;
}

int TDialer::HangUpConn(int handle) {
  const int error = FBackend->HangUp(handle);
  if (error != 0) return error;
  // The wait ends at the earlier of now plus HangUpLimit and FHangUpWaitsUntil, which is read as a
  // steady_clock tick count; ERROR_INVALID_HANDLE from GetConnectStatus means the connection is
  // gone.
  const auto deadline =
      std::min(std::chrono::steady_clock::now() + HangUpLimit,
               std::chrono::steady_clock::time_point(
                   std::chrono::steady_clock::duration(FHangUpWaitsUntil.load())));
  TRasConnStatus status;
  while (FBackend->GetConnectStatus(handle, status) != ERROR_INVALID_HANDLE) {
    if (std::chrono::steady_clock::now() >= deadline) return ERROR_REQUEST_TIMEOUT;
    // On the owning thread the wait keeps its events flowing; elsewhere it
    // must not touch the owner's queue.
    if (std::this_thread::get_id() == FOwnerThread) {
      FDispatcher.Pump();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return 0;
}

int TDialer::CreateEntry(std::string* name) {
  if (!NewEntryDialog) return ERROR_CALL_NOT_IMPLEMENTED;
  // The adapters found at construction are offered to the dialog; a cancelled dialog creates
  // nothing.
  const std::optional<TNewEntry> entry = NewEntryDialog(FDUNA);
  if (!entry) return ERROR_CANCELLED;
  if (name) *name = entry->Name;
  return FBackend->CreatePhonebookEntry(*entry);
}

bool TDialer::FindDialUpAdapters() {
  // Sorted here, whatever order the backend returns them in.
  FDUNA = FBackend->DialUpAdapters();
  std::sort(FDUNA.begin(), FDUNA.end());
  return !FDUNA.empty();
}

std::string TDialer::StateText(int state, int error) const {
  return DialStateText(state, error, FLanguage);
}
