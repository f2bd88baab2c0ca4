/*
 * Wraps the message bus's own interface in a proxy on its well-known name and object path. Each
 * method makes one synchronous call bounded by the stored time-out, and a failed call propagates
 * as sdbus::Error.
 */
#include "data/BusDaemon.h"

#include <sdbus-c++/sdbus-c++.h>

namespace {
const char* DaemonInterface = "org.freedesktop.DBus";
}

TBusDaemon::TBusDaemon(sdbus::IConnection& connection, std::chrono::milliseconds timeout)
    : FProxy(sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus")),
      FTimeout(timeout) {
  // The proxy only calls methods, so its registration is finished at once, with no signal
  // handlers.
  FProxy->finishRegistration();
}

TBusDaemon::~TBusDaemon() = default;

bool TBusDaemon::NameHasOwner(const std::string& name) {
  bool owned = false;
  FProxy->callMethod("NameHasOwner")
      .onInterface(DaemonInterface)
      .withTimeout(FTimeout)
      .withArguments(name)
      .storeResultsTo(owned);
  return owned;
}

std::string TBusDaemon::GetNameOwner(const std::string& name) {
  std::string owner;
  FProxy->callMethod("GetNameOwner")
      .onInterface(DaemonInterface)
      .withTimeout(FTimeout)
      .withArguments(name)
      .storeResultsTo(owner);
  return owner;
}

void TBusDaemon::StartServiceByName(const std::string& name) {
  std::uint32_t result = 0;
  FProxy->callMethod("StartServiceByName")
      .onInterface(DaemonInterface)
      .withTimeout(FTimeout)
      .withArguments(name, std::uint32_t{0})
      .storeResultsTo(result);
}

std::uint32_t TBusDaemon::UnixProcessId(const std::string& name) {
  std::uint32_t pid = 0;
  FProxy->callMethod("GetConnectionUnixProcessID")
      .onInterface(DaemonInterface)
      .withTimeout(FTimeout)
      .withArguments(name)
      .storeResultsTo(pid);
  return pid;
}
