#include "data/AutoVak.h"

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <exception>
#include <thread>

#include "data/BusDaemon.h"
#include "data/VakInterface.h"
#include "platform/FileSystem.h"
#include "platform/PostGuard.h"
#include "platform/SpawnDetached.h"

namespace {
const char* NotConnectedText =
    "DefaultInterface is NULL. Component is not connected to Server. You must call 'Connect' or "
    "'ConnectTo' before this operation";

bool IsTimeout(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.NoReply" ||
         name == "org.freedesktop.DBus.Error.Timeout";
}

std::string Milliseconds(std::chrono::milliseconds value) {
  return std::to_string(value.count()) + " ms";
}
}  // namespace

// One attachment to one server process: its own bus connection with an event
// loop thread (for the signal and for call replies), and calls addressed to the
// unique name of the server that was found, so a restarted server is never
// mistaken for the one the link was made with.
class TAutoVak::TLink {
 public:
  TLink(TDispatcher& dispatcher, std::chrono::milliseconds timeout)
      : Posts(dispatcher), FConnection(sdbus::createSessionBusConnection()) {
    Daemon = std::make_unique<TBusDaemon>(*FConnection, timeout);
    // A bus that goes away ends the loop with an error; the thread must not
    // take the program down with it.
    FLoop = std::thread([this] {
      try {
        FConnection->enterEventLoop();
      } catch (const sdbus::Error&) {
      }
      BusLost = true;
    });
  }

  ~TLink() {
    Server.reset();
    Daemon.reset();
    FConnection->leaveEventLoop();
    FLoop.join();
  }

  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  void Attach(const std::string& owner) {
    Owner = owner;
    Server = sdbus::createProxy(*FConnection, owner, Vak::ObjectPath);
  }

  bool OwnerAlive() {
    if (BusLost) return false;
    try {
      return Daemon->NameHasOwner(Owner);
    } catch (const sdbus::Error&) {
      return false;
    }
  }

  std::unique_ptr<TBusDaemon> Daemon;
  std::unique_ptr<sdbus::IProxy> Server;
  std::string Owner;
  std::atomic<bool> BusLost{false};
  // Tasks posted for the signal run only while this link lives: a refresh
  // from a server left behind is dropped.
  TPostGuard Posts;

 private:
  std::unique_ptr<sdbus::IConnection> FConnection;
  std::thread FLoop;
};

TAutoVak::TAutoVak(TDispatcher& dispatcher)
    : FDispatcher(dispatcher), FServerProgram(ExecutableFolder() + "vak-sim") {}

TAutoVak::~TAutoVak() { Disconnect(); }

void TAutoVak::Connect() {
  if (FLink) return;
  try {
    auto link = std::make_unique<TLink>(FDispatcher, FCallTimeout);
    EnsureServerRunning(*link);
    link->Attach(link->Daemon->GetNameOwner(Vak::BusName));
    // The handler runs on the link's loop thread, which ends before the link.
    link->Server->uponSignal(Vak::RefreshDataSignal)
        .onInterface(Vak::InterfaceName)
        .call([this, &posts = link->Posts](std::int32_t ind) {
          posts.Post([this, ind] {
            if (OnRefreshData) OnRefreshData(*this, ind);
          });
        });
    link->Server->finishRegistration();
    FLink = std::move(link);
  } catch (const sdbus::Error& error) {
    throw EAutoVakError(error.getMessage(), error.getName());
  }
}

void TAutoVak::EnsureServerRunning(TLink& link) {
  if (link.Daemon->NameHasOwner(Vak::BusName)) return;
  try {
    link.Daemon->StartServiceByName(Vak::BusName);
    return;
  } catch (const sdbus::Error& error) {
    if (error.getName() != "org.freedesktop.DBus.Error.ServiceUnknown" || FServerProgram.empty() ||
        !FileExists(FServerProgram))
      throw;
  }
  if (!SpawnDetached(FServerProgram, {}))
    throw EAutoVakError("The data server program cannot be started: " + FServerProgram);
  // The program registers its name once its connection is up; wait for that
  // within the same bound as a call.
  const auto deadline = std::chrono::steady_clock::now() + FCallTimeout;
  while (!link.Daemon->NameHasOwner(Vak::BusName)) {
    if (std::chrono::steady_clock::now() >= deadline)
      throw EAutoVakError("The data server " + FServerProgram + " did not register " +
                          Vak::BusName + " within " + Milliseconds(FCallTimeout));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TAutoVak::Disconnect() { FLink.reset(); }

std::string TAutoVak::RequestData(const std::string& command) {
  if (!FLink) {
    try {
      Connect();
    } catch (const std::exception&) {
      std::throw_with_nested(EAutoVakError(NotConnectedText));
    }
  }
  std::string reply;
  try {
    FLink->Server->callMethod(Vak::RequestDataMethod)
        .onInterface(Vak::InterfaceName)
        .withTimeout(FCallTimeout)
        .withArguments(command)
        .storeResultsTo(reply);
  } catch (const sdbus::Error& error) {
    RaiseCallFailure(error.getName(), error.getMessage());
  }
  return reply;
}

void TAutoVak::RaiseCallFailure(const std::string& name, const std::string& message) {
  if (!FLink->OwnerAlive()) {
    // The server process (or the bus) is gone: drop the link so that the next
    // request connects again, to a new server if one can be had.
    FLink.reset();
    throw EAutoVakError("The data server has stopped: " + message, name);
  }
  if (IsTimeout(name))
    throw EAutoVakError("The data server did not answer within " + Milliseconds(FCallTimeout),
                        name);
  throw EAutoVakError(message, name);
}
