/*
 * Simulates dialing from the script. StartDial registers a link under a new handle and starts a
 * walker thread that reports each scripted state through the notifier after the entry's delay. The
 * status, enumeration and hang-up calls read and change the same links under FLock. HangUp cancels
 * and joins the walker, marks the link disconnected and sets when it is gone, and DropGoneLinks
 * removes it on a later call. FWake wakes a waiting walker at once when its link is cancelled.
 */
#include "net/dialup/SimModemBackend.h"

TSimModemBackend::TSimModemBackend(TSimScript script) : FScript(std::move(script)) {}

TSimModemBackend::~TSimModemBackend() {
  // The links are moved out under the lock but joined outside it, because a walker needs FLock to
  // see Cancelled and return.
  std::map<int, std::shared_ptr<TLink>> links;
  {
    std::lock_guard guard(FLock);
    for (auto& [handle, link] : FLinks) link->Cancelled = true;
    links.swap(FLinks);
  }
  FWake.notify_all();
  for (auto& [handle, link] : links) {
    if (link->Walker.joinable()) link->Walker.join();
  }
}

int TSimModemBackend::GetEntryDialParams(TDialParams& params) {
  std::lock_guard guard(FLock);
  const auto found = FScript.Entries.find(params.EntryName);
  if (found == FScript.Entries.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  params.PhoneNumber = found->second.Number;
  params.UserName = found->second.User;
  return 0;
}

int TSimModemBackend::StartDial(const TDialParams& params, TNotifier notifier, int& handle) {
  std::lock_guard guard(FLock);
  const auto found = FScript.Entries.find(params.EntryName);
  if (found == FScript.Entries.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  if (FScript.Modems.empty()) return ERROR_DEVICE_DOES_NOT_EXIST;
  auto link = std::make_shared<TLink>();
  link->Entry = params.EntryName;
  link->Status.DeviceType = "modem";
  link->Status.DeviceName = FScript.Modems.front();
  // Handles start at 1 and only grow, so a forgotten handle is not handed out again.
  handle = FNextHandle++;
  FLinks[handle] = link;
  // The entry is copied into the thread, so adding entries later does not change a dial under way;
  // the walker's first wait cannot take FLock until StartDial returns.
  link->Walker =
      std::thread(&TSimModemBackend::Walk, this, link, found->second, std::move(notifier));
  return 0;
}

void TSimModemBackend::Walk(std::shared_ptr<TLink> link, TSimEntry entry, TNotifier notifier) {
  std::vector<std::pair<int, int>> steps;
  for (const int state : entry.States) steps.emplace_back(state, 0);
  // Example: States {0,1,2} with FailError 676 gives steps (0,0),(1,0),(2,0),(2,676); with no
  // failure and no Hang the last step is (8192,0) instead; with Hang the walk stops after state 2.
  if (entry.FailError != 0) {
    steps.emplace_back(entry.States.empty() ? RASCS_OpenPort : entry.States.back(),
                       entry.FailError);
  } else if (!entry.Hang) {
    steps.emplace_back(RASCS_Connected, 0);
  }
  for (const auto& [state, error] : steps) {
    {
      std::unique_lock guard(FLock);
      // The predicate makes wait_for return true once the link is cancelled, ending the walk
      // without reporting; otherwise, after DelayMs, the step is recorded.
      if (FWake.wait_for(guard, std::chrono::milliseconds(entry.DelayMs),
                         [&] { return link->Cancelled; })) {
        return;
      }
      link->Status.State = state;
      link->Status.Error = error;
    }
    // The notifier runs outside the lock, so a handler may call the backend's other methods.
    notifier(state, error);
  }
}

void TSimModemBackend::DropGoneLinks() {
  const auto now = TClock::now();
  for (auto it = FLinks.begin(); it != FLinks.end();) {
    const TLink& link = *it->second;
    // A link without GoneAt (hang-up delay "never") stays in FLinks and keeps answering
    // GetConnectStatus as disconnected.
    if (link.HungUp && link.GoneAt && *link.GoneAt <= now) {
      it = FLinks.erase(it);
    } else {
      ++it;
    }
  }
}

int TSimModemBackend::EnumEntries(std::vector<std::string>& names) {
  std::lock_guard guard(FLock);
  names.clear();
  for (const auto& [name, entry] : FScript.Entries) names.push_back(name);
  return 0;
}

int TSimModemBackend::EnumConnections(std::vector<TRasConn>& connections) {
  std::lock_guard guard(FLock);
  DropGoneLinks();
  connections.clear();
  for (const auto& [handle, link] : FLinks) {
    // A failed or hung-up link is no longer active, though its handle is still known.
    if (link->HungUp || link->Status.Error != 0) continue;
    connections.push_back(
        TRasConn{handle, link->Entry, link->Status.DeviceType, link->Status.DeviceName});
  }
  return 0;
}

int TSimModemBackend::GetConnectStatus(int handle, TRasConnStatus& status) {
  std::lock_guard guard(FLock);
  DropGoneLinks();
  const auto found = FLinks.find(handle);
  if (found == FLinks.end()) return ERROR_INVALID_HANDLE;
  status = found->second->Status;
  return 0;
}

int TSimModemBackend::HangUp(int handle) {
  std::shared_ptr<TLink> link;
  {
    std::lock_guard guard(FLock);
    const auto found = FLinks.find(handle);
    // A second HangUp on the same handle gets ERROR_INVALID_HANDLE.
    if (found == FLinks.end() || found->second->HungUp) return ERROR_INVALID_HANDLE;
    link = found->second;
    link->Cancelled = true;
    link->HungUp = true;
  }
  FWake.notify_all();
  if (link->Walker.joinable()) link->Walker.join();
  std::lock_guard guard(FLock);
  const auto entry = FScript.Entries.find(link->Entry);
  const int delay = entry != FScript.Entries.end() ? entry->second.HangUpDelayMs : 0;
  // Example: a delay of 50 keeps the handle answering for 50 ms; a delay of 0 puts GoneAt at or
  // before now, so the DropGoneLinks below removes the link at once.
  if (delay >= 0) link->GoneAt = TClock::now() + std::chrono::milliseconds(delay);
  link->Status.State = RASCS_Disconnected;
  DropGoneLinks();
  return 0;
}

int TSimModemBackend::CreatePhonebookEntry(const TNewEntry& entry) {
  std::lock_guard guard(FLock);
  if (entry.Name.empty()) return ERROR_INVALID_PARAMETER;
  if (FScript.Entries.count(entry.Name) != 0) return ERROR_ALREADY_EXISTS;
  // operator[] adds a default TSimEntry, so the new entry gets the default states and delays.
  TSimEntry& added = FScript.Entries[entry.Name];
  added.Number = entry.PhoneNumber;
  added.User = entry.User;
  return 0;
}

std::vector<std::string> TSimModemBackend::DialUpAdapters() {
  std::lock_guard guard(FLock);
  return FScript.Modems;
}
