#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "net/dialup/DialBackend.h"
#include "net/dialup/PeersFolder.h"

struct TPppdSettings {
  std::string PeersFolder = "/etc/ppp/peers/";
  // Empty: looked for as /usr/sbin/pppd, then /sbin/pppd.
  std::string PppdPath;
  std::string ProcRoot = "/proc/";
  std::string DevRoot = "/dev/";
  std::string TtyClassRoot = "/sys/class/tty/";
  // A pppd still running this long after SIGTERM is killed.
  std::chrono::milliseconds TerminateLimit{std::chrono::seconds(15)};
};

// Dials with pppd: an entry is a peers file, a dial is "pppd call <entry>"
// (or "pppd file <path>" for a folder other than pppd's own)
// whose output lines become the dial states, a connection is a running pppd
// (its pid is the handle), a hang-up is SIGTERM.
class TPppdBackend : public TDialBackend {
 public:
  explicit TPppdBackend(TPppdSettings settings = {});
  // Ends the pppd processes this backend started: their output pipe goes with it.
  ~TPppdBackend() override;

  int GetEntryDialParams(TDialParams& params) override;
  int EnumEntries(std::vector<std::string>& names) override;
  int EnumConnections(std::vector<TRasConn>& connections) override;
  int GetConnectStatus(int handle, TRasConnStatus& status) override;
  int HangUp(int handle) override;
  int CreatePhonebookEntry(const TNewEntry& entry) override;
  // The serial modems, only when a pppd is there to use them.
  std::vector<std::string> DialUpAdapters() override;

  // The pppd program to run, empty when there is none.
  std::string PppdPath() const;

 protected:
  int StartDial(const TDialParams& params, TNotifier notifier, int& handle) override;

 private:
  using TClock = std::chrono::steady_clock;

  struct TLink {
    pid_t Pid = 0;
    std::string Entry;
    TRasConnStatus Status;
    bool Ended = false;   // the process has exited
    bool HungUp = false;  // HangUp was called
    TClock::time_point HangUpAt;
    std::thread Reader;
  };

  // How far the reader of a dial has followed it.
  struct TFollowed {
    int Reached = RASCS_OpenPort;
    int LineError = 0;  // the first error pppd's output named
    bool Killed = false;
  };

  void Follow(std::shared_ptr<TLink> link, int output, TNotifier notifier);
  // Turns pppd's output lines into dial states until the output ends.
  void ReadOutput(TLink& link, int output, const TNotifier& notifier, TFollowed& followed);
  // Kills a pppd that outlives its hang-up by too long; true once hung up.
  bool EnforceHangUp(TLink& link, TFollowed& followed);
  // Waits for the pppd to exit; its exit code, -1 when a signal ended it.
  int WaitForExit(TLink& link, TFollowed& followed);
  // Records the end of the link and reports a dial that ended before connecting.
  void EndLink(TLink& link, const TFollowed& followed, int exitCode, const TNotifier& notifier);
  // Joins the readers of links that are hung up and ended; under FLock.
  void ForgetGoneLinks();

  TPppdSettings FSettings;
  TPeersFolder FPeers;
  std::mutex FLock;
  std::map<int, std::shared_ptr<TLink>> FLinks;
};
