/*
 * Runs each dial as a pppd child and follows it from one reader thread per link. StartDial spawns
 * pppd with its output and errors on a pipe and stores the link under its pid; the reader turns
 * output lines into forward-only states, sends SIGKILL when a hang-up is ignored too long, reaps
 * the process and records how it ended. TLink fields shared with callers are touched under FLock,
 * and a link leaves FLinks only once it is both hung up and ended. Connections not in FLinks are
 * looked for among running "pppd call" processes.
 */
#include "net/dialup/PppdBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "net/dialup/PppdProcessScan.h"
#include "net/dialup/PppdProgress.h"
#include "net/dialup/SerialModems.h"
#include "platform/ChildSignals.h"

extern char** environ;

TPppdBackend::TPppdBackend(TPppdSettings settings)
    : FSettings(std::move(settings)), FPeers(FSettings.PeersFolder) {}

TPppdBackend::~TPppdBackend() {
  // The map is moved out under the lock and the readers are joined after it is released, because
  // each reader takes FLock while it runs.
  std::map<int, std::shared_ptr<TLink>> links;
  {
    std::lock_guard guard(FLock);
    for (auto& [handle, link] : FLinks) {
      if (!link->Ended && !link->HungUp) {
        link->HungUp = true;
        link->HangUpAt = TClock::now();
        ::kill(link->Pid, SIGTERM);
      }
    }
    links.swap(FLinks);
  }
  for (auto& [handle, link] : links) {
    if (link->Reader.joinable()) link->Reader.join();
  }
}

std::string TPppdBackend::PppdPath() const {
  if (!FSettings.PppdPath.empty()) {
    // A configured path that is not executable gives empty; the usual places are then not tried.
    return ::access(FSettings.PppdPath.c_str(), X_OK) == 0 ? FSettings.PppdPath : std::string();
  }
  for (const char* path : {"/usr/sbin/pppd", "/sbin/pppd"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

int TPppdBackend::GetEntryDialParams(TDialParams& params) {
  if (!FPeers.Exists(params.EntryName)) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  params.UserName = FPeers.User(params.EntryName);
  return 0;
}

int TPppdBackend::StartDial(const TDialParams& params, TNotifier notifier, int& handle) {
  const std::string pppd = PppdPath();
  if (pppd.empty()) return ERROR_DEVICE_DOES_NOT_EXIST;
  if (!FPeers.Exists(params.EntryName)) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;

  int output[2];
  // The duplicates made onto descriptors 1 and 2 are not close-on-exec, so pppd and the chat it
  // runs write into the pipe while the original ends stay out of the child.
  if (::pipe2(output, O_CLOEXEC) != 0) return ERROR_FROM_DEVICE;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  std::vector<std::string> words = PppdCommandLine(pppd, FPeers, params.EntryName);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetChildSignals(attributes);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, pppd.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    return ERROR_FROM_DEVICE;
  }

  auto link = std::make_shared<TLink>();
  link->Pid = pid;
  link->Entry = params.EntryName;
  link->Status.DeviceType = "modem";
  link->Status.DeviceName = FPeers.Device(params.EntryName);
  // The pid is the handle, by which HangUp and GetConnectStatus find the link.
  handle = pid;
  std::lock_guard guard(FLock);
  ForgetGoneLinks();
  FLinks[pid] = link;
  // Reader is assigned under FLock, where ForgetGoneLinks and the destructor read it.
  link->Reader = std::thread(&TPppdBackend::Follow, this, link, output[0], std::move(notifier));
  return 0;
}

void TPppdBackend::Follow(std::shared_ptr<TLink> link, int output, TNotifier notifier) {
  TFollowed followed;
  // OpenPort is reported at once and is also the starting Reached, so a later line naming it is
  // not reported again.
  notifier(RASCS_OpenPort, 0);
  ReadOutput(*link, output, notifier, followed);
  ::close(output);
  const int exitCode = WaitForExit(*link, followed);
  EndLink(*link, followed, exitCode, notifier);
}

void TPppdBackend::ReadOutput(TLink& link, int output, const TNotifier& notifier,
                              TFollowed& followed) {
  std::string pending;
  char buffer[512];
  for (;;) {
    pollfd wait{output, POLLIN, 0};
    // The 100 ms timeout lets EnforceHangUp run even while pppd writes nothing.
    const int ready = ::poll(&wait, 1, 100);
    const bool hungUp = EnforceHangUp(link, followed);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    const ssize_t got = ::read(output, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error ends the reading; bytes after the last newline are not parsed.
    if (got <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(got));
    // Whole lines are taken one by one; a partial line stays in pending until the rest arrives.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const TPppdProgress progress = PppdLineProgress(pending.substr(0, end));
      pending.erase(0, end + 1);
      // Only the first error named is kept, so a later consequence does not replace the cause.
      if (followed.LineError == 0) followed.LineError = progress.Error;
      // States only move forward, and nothing is reported after the end of the
      // dial or after a hang-up.
      if (!progress.State || *progress.State <= followed.Reached ||
          followed.Reached == RASCS_Connected || hungUp) {
        continue;
      }
      followed.Reached = *progress.State;
      {
        std::lock_guard guard(FLock);
        // GetConnectStatus copies Status under the same lock.
        link.Status.State = followed.Reached;
      }
      notifier(followed.Reached, 0);
    }
  }
}

bool TPppdBackend::EnforceHangUp(TLink& link, TFollowed& followed) {
  std::lock_guard guard(FLock);
  // With the default 15 s limit, a pppd still alive 15 s after its hang-up gets SIGKILL, once.
  if (link.HungUp && !followed.Killed && TClock::now() - link.HangUpAt > FSettings.TerminateLimit) {
    ::kill(link.Pid, SIGKILL);
    followed.Killed = true;
  }
  return link.HungUp;
}

int TPppdBackend::WaitForExit(TLink& link, TFollowed& followed) {
  int waitStatus = 0;
  // WNOHANG with 50 ms sleeps keeps the SIGKILL deadline checked while waiting; a waitpid failure
  // also ends the loop, leaving the status 0, which reads as exit code 0.
  while (::waitpid(link.Pid, &waitStatus, WNOHANG) == 0) {
    EnforceHangUp(link, followed);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

void TPppdBackend::EndLink(TLink& link, const TFollowed& followed, int exitCode,
                           const TNotifier& notifier) {
  bool notify = false;
  int error = 0;
  {
    std::lock_guard guard(FLock);
    // An error named in the output wins unless the link was hung up; otherwise the exit code
    // decides, and a hang-up always gives ERROR_USER_DISCONNECTION.
    error = followed.LineError != 0 && !link.HungUp ? followed.LineError
                                                    : PppdExitError(exitCode, link.HungUp);
    link.Ended = true;
    link.Status.Error = error;
    if (followed.Reached == RASCS_Connected) link.Status.State = RASCS_Disconnected;
    // A connected or hung-up link ends silently; only a dial that failed on its own is reported,
    // with the last state it reached.
    notify = followed.Reached != RASCS_Connected && !link.HungUp;
  }
  if (notify) notifier(followed.Reached, error);
}

void TPppdBackend::ForgetGoneLinks() {
  for (auto it = FLinks.begin(); it != FLinks.end();) {
    // A link that ended without a hang-up stays, so GetConnectStatus can still give its final
    // state and error until HangUp removes it.
    if (it->second->HungUp && it->second->Ended) {
      if (it->second->Reader.joinable()) it->second->Reader.join();
      it = FLinks.erase(it);
    } else {
      ++it;
    }
  }
}

int TPppdBackend::EnumEntries(std::vector<std::string>& names) {
  return FPeers.List(names) ? 0 : ERROR_CANNOT_OPEN_PHONEBOOK;
}

int TPppdBackend::EnumConnections(std::vector<TRasConn>& connections) {
  connections.clear();
  std::lock_guard guard(FLock);
  for (const auto& [handle, link] : FLinks) {
    if (link->Ended || link->HungUp) continue;
    connections.push_back(
        TRasConn{handle, link->Entry, link->Status.DeviceType, link->Status.DeviceName});
  }
  // Links started by someone else (another program, the command line).
  for (const TPppdCall& call : FindPppdCalls(FSettings.ProcRoot)) {
    // A pid in FLinks is one of ours, even when ended, and is not listed again as foreign.
    if (FLinks.count(call.Pid) != 0) continue;
    connections.push_back(TRasConn{call.Pid, call.Entry, "modem", FPeers.Device(call.Entry)});
  }
  return 0;
}

int TPppdBackend::GetConnectStatus(int handle, TRasConnStatus& status) {
  std::lock_guard guard(FLock);
  ForgetGoneLinks();
  const auto found = FLinks.find(handle);
  if (found != FLinks.end()) {
    status = found->second->Status;
    return 0;
  }
  for (const TPppdCall& call : FindPppdCalls(FSettings.ProcRoot)) {
    if (call.Pid != handle) continue;
    // Nothing tells how far a foreign pppd has come; running counts as connected.
    status = TRasConnStatus{RASCS_Connected, 0, "modem", FPeers.Device(call.Entry)};
    return 0;
  }
  return ERROR_INVALID_HANDLE;
}

int TPppdBackend::HangUp(int handle) {
  // Handles are pids; 0 and negative numbers would signal whole process groups.
  if (handle <= 0) return ERROR_INVALID_HANDLE;
  std::lock_guard guard(FLock);
  ForgetGoneLinks();
  const auto found = FLinks.find(handle);
  if (found != FLinks.end()) {
    TLink& link = *found->second;
    // A second hang-up of the same handle fails.
    if (link.HungUp) return ERROR_INVALID_HANDLE;
    link.HungUp = true;
    link.HangUpAt = TClock::now();
    // An ended link gets no signal; now hung up and ended, it is dropped by the ForgetGoneLinks
    // that follows.
    if (!link.Ended) ::kill(link.Pid, SIGTERM);
    ForgetGoneLinks();
    return 0;
  }
  for (const TPppdCall& call : FindPppdCalls(FSettings.ProcRoot)) {
    if (call.Pid != handle) continue;
    if (::kill(call.Pid, SIGTERM) == 0) return 0;
    // EPERM means the pppd runs as a user this process may not signal.
    return errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
  }
  return ERROR_INVALID_HANDLE;
}

int TPppdBackend::CreatePhonebookEntry(const TNewEntry& entry) { return FPeers.Write(entry); }

std::vector<std::string> TPppdBackend::DialUpAdapters() {
  // Without pppd no modem can be dialled, so none are offered.
  if (PppdPath().empty()) return {};
  return FindSerialModems(FSettings.DevRoot, FSettings.TtyClassRoot);
}
