/*
 * Gives a test a D-Bus session bus of its own. The constructor fills the bus config template, and
 * the data server's service file when one is given, into a temporary folder. It then points
 * DBUS_SESSION_BUS_ADDRESS at the bus and starts dbus-daemon, waiting until the daemon prints its
 * address on a pipe. Stop and RestoreEnvironment undo this, in that order, from the destructor or
 * when the start fails. Each owner query opens a fresh connection through AskBus.
 */
#include "support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "data/BusDaemon.h"
#include "data/VakInterface.h"
#include "platform/FileSystem.h"
#include "support/SpawnProcess.h"

namespace {
// Handed to each TBusDaemon made by AskBus.
const std::chrono::milliseconds QueryTimeout(5000);

// The file with each "@NAME@" of the list replaced by its value.
std::string FilledTemplate(const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) throw std::runtime_error("cannot read " + path);
  for (const auto& [name, value] : values) {
    const std::string placeholder = "@" + name + "@";
    // The search resumes after the inserted value, so a value that itself holds the placeholder is
    // not replaced again, which would never end.
    for (std::size_t at = text->find(placeholder); at != std::string::npos;
         at = text->find(placeholder, at + value.size())) {
      text->replace(at, placeholder.size(), value);
    }
  }
  return *text;
}

// The bus's own calls on a fresh connection to the private bus.
template <typename TCall>
auto AskBus(const std::string& address, TCall call) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(address);
  connection->enterEventLoopAsync();
  TBusDaemon daemon(*connection, QueryTimeout);
  return call(daemon);
}
}  // namespace

TPrivateBus::TPrivateBus(const std::optional<TVakSimService>& vakSim) {
  FAddress = "unix:path=" + FDir.File("bus");
  WriteConfig(vakSim);
  // Kept only when set, so RestoreEnvironment can tell an unset variable from an empty one.
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) FPreviousAddress = previous;
  // Set before the daemon starts, so the daemon and every service it starts
  // see this bus as their session bus too.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", FAddress.c_str(), 1);
  try {
    StartDaemon();
  } catch (...) {
    // Kills a daemon that was spawned but never printed its address; FDaemon is 0 when spawning
    // itself failed.
    Stop();
    RestoreEnvironment();
    throw;
  }
}

TPrivateBus::~TPrivateBus() {
  Stop();
  RestoreEnvironment();
}

void TPrivateBus::WriteConfig(const std::optional<TVakSimService>& vakSim) const {
  FDir.Write("bus.conf",
             FilledTemplate(PRIVATE_BUS_CONFIG,
                            {{"BUS_ADDRESS", FAddress}, {"SERVICE_DIR", FDir.File("services")}}));
  std::filesystem::create_directories(FDir.File("services"));
  if (!vakSim) return;
  std::string exec;
  // Each word is put in single quotes for the service's Exec line: {"/b/vak-sim", "--x"} gives
  // "'/b/vak-sim' '--x'".
  for (const std::string& word : vakSim->Command) exec += (exec.empty() ? "'" : " '") + word + "'";
  FDir.Write("services/" + std::string(Vak::BusName) + ".service",
             FilledTemplate(VAK_SIM_SERVICE, {{"VAK_SIM_EXEC", exec}}));
}

void TPrivateBus::StartDaemon() {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string config = "--config-file=" + FDir.File("bus.conf");
  const std::string log = FDir.File("daemon.log");
  try {
    // Descriptor 3 of the child is the pipe's write end, where --print-address=3 writes the
    // address; stderr joins stdout in daemon.log, which is shown if the start fails.
    FDaemon = SpawnProcess({"dbus-daemon", config, "--nofork", "--nopidfile", "--print-address=3"},
                           {.OutputFile = log,
                            .Dups = {{.ChildFd = 3, .From = ready[1]},
                                     {.ChildFd = STDERR_FILENO, .From = STDOUT_FILENO}},
                            .SearchPath = true});
  } catch (const std::runtime_error&) {
    ::close(ready[0]);
    ::close(ready[1]);
    FDaemon = 0;
    throw std::runtime_error("dbus-daemon cannot be started");
  }
  ::close(ready[1]);

  // The daemon prints its address once it listens; until then the bus is not
  // usable. A daemon that fails closes the pipe instead.
  std::string printed;
  // Polls of 100 ms let the loop check the 10 s deadline even while the daemon prints nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t count = ::read(ready[0], buffer, sizeof buffer);
    // End of file or an error: the daemon is gone or closed its end without printing.
    if (count <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(ready[0]);
  // No full line arrived. FDaemon stays set, so the constructor's Stop still ends the daemon.
  if (printed.find('\n') == std::string::npos)
    throw std::runtime_error("private dbus-daemon did not start: " + FDir.Read("daemon.log"));
}

void TPrivateBus::Stop() {
  // Zeroed after a stop, so the destructor's Stop after an explicit one does nothing.
  if (FDaemon > 0) {
    ::kill(FDaemon, SIGTERM);
    int status = 0;
    while (::waitpid(FDaemon, &status, 0) < 0 && errno == EINTR) {
    }
    FDaemon = 0;
  }
}

void TPrivateBus::RestoreEnvironment() {
  if (FPreviousAddress)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", FPreviousAddress->c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

pid_t TPrivateBus::OwnerPid(const std::string& name) const {
  return AskBus(FAddress, [&](TBusDaemon& daemon) -> pid_t {
    // Asking for the process straight away: an owner that dies between two
    // questions would otherwise make the second one fail.
    try {
      return static_cast<pid_t>(daemon.UnixProcessId(name));
    } catch (const sdbus::Error& error) {
      // An unowned name gives 0; any other bus error goes on to the caller.
      if (error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner") return 0;
      throw;
    }
  });
}

bool TPrivateBus::WaitForOwner(const std::string& name, bool owned,
                               std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  return AskBus(FAddress, [&](TBusDaemon& daemon) {
    // Polled every 20 ms on one connection; the deadline counts from before that connection was
    // made.
    while (daemon.NameHasOwner(name) != owned) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  });
}
