#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

// The substitute data server as the private bus starts it when it is asked
// for: the command line (a built vak-sim and its flags).
struct TVakSimService {
  std::vector<std::string> Command;
};

// A session bus of the test's own: a dbus-daemon listening in a temporary
// folder, with a service folder holding the data server's .service file when
// one is given, made from the files the run script and the install use. While
// the fixture lives, DBUS_SESSION_BUS_ADDRESS names this bus (the previous value
// comes back afterwards), so nothing in the test reaches the user's bus. The
// daemon is stopped when the fixture goes; services it started end with it.
class TPrivateBus {
 public:
  explicit TPrivateBus(const std::optional<TVakSimService>& vakSim = std::nullopt);
  ~TPrivateBus();
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;

  const std::string& Address() const { return FAddress; }

  // The process id of the connection that owns the name; 0 when nobody does.
  pid_t OwnerPid(const std::string& name) const;

  // Waits, at most the bound, until the name is owned (or no longer owned);
  // true when that happened.
  bool WaitForOwner(const std::string& name, bool owned,
                    std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

  // Stops the daemon now, as a bus that goes away; DBUS_SESSION_BUS_ADDRESS
  // keeps naming the dead bus until the fixture goes.
  void Stop();

#ifdef VAK_SIM_BINARY
  // The substitute data server, with extra command-line flags.
  static TVakSimService VakSim(std::vector<std::string> arguments = {}) {
    TVakSimService service{{VAK_SIM_BINARY}};
    service.Command.insert(service.Command.end(), arguments.begin(), arguments.end());
    return service;
  }
#endif

 private:
  void WriteConfig(const std::optional<TVakSimService>& vakSim) const;
  void StartDaemon();
  void RestoreEnvironment();

  TTempDir FDir;
  std::string FAddress;
  std::optional<std::string> FPreviousAddress;
  pid_t FDaemon = 0;
};
