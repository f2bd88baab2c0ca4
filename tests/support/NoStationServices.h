#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

// While alive, the program started by a test finds no data server and no
// modem, whatever the machine has: the session bus points at a socket that
// does not exist and the dial-up backend is a simulated modem without
// devices. Restores the environment when it goes.
class TNoStationServices {
 public:
  TNoStationServices() {
    FFolder.Write("no-modem.sim", "modems =\n");
    Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + FFolder.File("no-bus"));
    Set("ZELVAR_DIALUP", "sim:" + FFolder.File("no-modem.sim"));
  }
  ~TNoStationServices() {
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  TNoStationServices(const TNoStationServices&) = delete;
  TNoStationServices& operator=(const TNoStationServices&) = delete;

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  TTempDir FFolder;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};
