#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

// The calls of the message bus itself that starting and watching a service
// need. Every call is bounded by the time-out and raises sdbus::Error on failure.
// The connection must have its event loop running.
class TBusDaemon {
 public:
  TBusDaemon(sdbus::IConnection& connection, std::chrono::milliseconds timeout);
  ~TBusDaemon();
  TBusDaemon(const TBusDaemon&) = delete;
  TBusDaemon& operator=(const TBusDaemon&) = delete;

  bool NameHasOwner(const std::string& name);
  // The unique name (":1.42") of the connection that owns the name.
  std::string GetNameOwner(const std::string& name);
  // Activates the service from its .service file; the error
  // org.freedesktop.DBus.Error.ServiceUnknown when the bus knows none.
  void StartServiceByName(const std::string& name);
  std::uint32_t UnixProcessId(const std::string& name);

 private:
  std::unique_ptr<sdbus::IProxy> FProxy;
  std::chrono::milliseconds FTimeout;
};
