#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Dispatcher.h"

// A data server request or connection that failed. Name is the D-Bus error
// name when the failure came from the bus or the server, else empty.
class EAutoVakError : public std::runtime_error {
 public:
  explicit EAutoVakError(const std::string& message, std::string name = {})
      : std::runtime_error(message), FName(std::move(name)) {}
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
};

// The link to the station's data server, a D-Bus service on the session bus
// (names in data/VakInterface.h). Connect attaches to the running server, or has
// the bus activate one, or starts ServerProgram itself when the bus has no
// .service file for it. Used from the main thread only.
class TAutoVak {
 public:
  using TAutoVakRefreshData = std::function<void(TAutoVak& sender, int ind)>;

  // A server that takes longer than this is reported as not answering, so the
  // window never waits longer for one request or for a server to start.
  static constexpr std::chrono::milliseconds DefaultCallTimeout{10000};

  // The signal "RefreshData" arrives on a bus thread; OnRefreshData is called
  // on the dispatcher's (main) thread.
  explicit TAutoVak(TDispatcher& dispatcher);
  ~TAutoVak();
  TAutoVak(const TAutoVak&) = delete;
  TAutoVak& operator=(const TAutoVak&) = delete;

  // Raises EAutoVakError when no server can be reached; does nothing when
  // already connected.
  void Connect();
  void Disconnect();
  bool Connected() const { return FLink != nullptr; }

  // The server's reply to a command. Not connected: connects first and, when
  // that fails, raises "DefaultInterface is NULL. ..." with the cause nested. A
  // failed call raises EAutoVakError with the D-Bus error text; when the server
  // has gone away the link is dropped, so a later call connects anew.
  std::string RequestData(const std::string& command);

  std::chrono::milliseconds CallTimeout() const { return FCallTimeout; }
  void SetCallTimeout(std::chrono::milliseconds timeout) { FCallTimeout = timeout; }

  // Started directly when the bus cannot activate the server; by default
  // "vak-sim" in the executable's folder. Empty: never started directly.
  const std::string& ServerProgram() const { return FServerProgram; }
  void SetServerProgram(std::string program) { FServerProgram = std::move(program); }

  TAutoVakRefreshData OnRefreshData;

 private:
  class TLink;

  void EnsureServerRunning(TLink& link);
  [[noreturn]] void RaiseCallFailure(const std::string& name, const std::string& message);

  TDispatcher& FDispatcher;
  std::chrono::milliseconds FCallTimeout = DefaultCallTimeout;
  std::string FServerProgram;
  std::unique_ptr<TLink> FLink;
};
