/*
 * Runs a one-connection FTP server for tests on a thread of its own. The constructor listens on
 * the loopback and starts Run, which accepts the control connection, plays the greeting, then
 * reads commands line by line and plays each verb's reaction. A reaction is the ordinary server's
 * merged with the test's difference for that verb. It sends the reply in pause-separated packets,
 * may take a data connection (passive listener or active connect), then sends a later reply. The
 * test thread reads recorded commands and data under FLock. A byte on the stop pipe, which every
 * wait polls beside its socket, makes the thread give up.
 */
#include "support/ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "platform/Cp1251.h"

namespace {

// Pause between the packets of a reply split at "|".
constexpr int kPacketPauseMs = 30;

using TReaction = TScriptedFtpServer::TReaction;
using TData = TScriptedFtpServer::TData;

// The dialogue of an ordinary server.
TReaction NormalReaction(const std::string& command) {
  // Looked up by verb; kConnect stands for the greeting, and any verb not listed gets 500.
  static const std::vector<TReaction> kNormal = {
      {.Command = FtpScript::kConnect, .Reply = "220 Ready"},
      {.Command = "USER", .Reply = "331 Password required"},
      {.Command = "PASS", .Reply = "230 Logged in"},
      {.Command = "TYPE", .Reply = "200 Type set to I"},
      {.Command = "PORT", .Reply = "200 PORT ok"},
      {.Command = "EPSV", .Reply = "229 Entering Extended Passive Mode (%EPSV%)"},
      {.Command = "PASV", .Reply = "227 Entering Passive Mode (%PASV%)."},
      {.Command = "STOR",
       .Reply = "150 Opening data connection",
       .Data = TData::Receive,
       .Later = "226 Transfer complete"},
      {.Command = "SIZE", .Reply = "213 %SIZE%"},
      {.Command = "RNFR", .Reply = "350 Ready for RNTO"},
      {.Command = "RNTO", .Reply = "250 Rename successful"},
      {.Command = "DELE", .Reply = "250 Deleted"},
      {.Command = "QUIT", .Reply = "221 Goodbye."},
  };
  const auto normal = std::ranges::find(kNormal, command, &TReaction::Command);
  if (normal != kNormal.end()) return *normal;
  return {.Command = command, .Reply = "500 Unexpected command."};
}

// The command's verb, which chooses its reaction.
std::string Verb(const std::string& line) { return line.substr(0, line.find(' ')); }

int ListenOnLoopback(int family, int& port) {
  const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(address);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
  // The IPv4 length unless the family is IPv6; getsockname below needs the right size in and gives
  // it back.
  socklen_t length = sizeof v4;
  if (family == AF_INET6) {
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof v6;
  } else {
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  // Port 0 in the address lets the system pick; getsockname writes the picked port back into the
  // same storage.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("scripted server: cannot listen");
  }
  port = ntohs(family == AF_INET6 ? v6.sin6_port : v4.sin_port);
  return listener;
}

}  // namespace

TScriptedFtpServer::TScriptedFtpServer(std::vector<TReaction> differences, int family)
    : FDifferences(std::move(differences)), FFamily(family) {
  // Each reaction is compared with those after it, since ReactionTo would only ever find the first
  // for a verb.
  for (auto it = FDifferences.begin(); it != FDifferences.end(); ++it) {
    if (std::ranges::find(it + 1, FDifferences.end(), it->Command, &TReaction::Command) !=
        FDifferences.end()) {
      throw std::invalid_argument("scripted server: two reactions to \"" + it->Command + "\"");
    }
  }
  // The destructor writes one byte that nobody reads, so from then on every poll on FStopPipe[0]
  // finds it readable and every wait ends.
  if (::pipe(FStopPipe) != 0) throw std::runtime_error("pipe failed");
  FListener = ListenOnLoopback(FFamily, FPort);
  // Started last, once the listener, port and stop pipe it uses exist.
  FThread = std::thread([this] { Run(); });
}

TScriptedFtpServer::~TScriptedFtpServer() {
  ::write(FStopPipe[1], "x", 1);
  // Joined before any descriptor is closed, so the thread never uses a closed one.
  FThread.join();
  for (const int fd : {FListener, FControl, FDataListener, FStopPipe[0], FStopPipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::vector<std::string> TScriptedFtpServer::Commands() const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FCommands;
}

std::string TScriptedFtpServer::Received() const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FReceived;
}

// Lets a test wait until the client has got this far in the dialogue.
bool TScriptedFtpServer::HasCommands(std::size_t count) const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FCommands.size() >= count;
}

// Waits for fd or the stop request; false when stopping.
static bool WaitFor(int fd, int stopFd, int timeoutMs = -1) {
  pollfd entries[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  ::poll(entries, 2, timeoutMs);
  // A timeout leaves both revents at 0 and also gives false; a hang-up or error on fd counts as
  // ready, and the caller's recv then sees the end.
  return entries[1].revents == 0 && entries[0].revents != 0;
}

bool TScriptedFtpServer::Pause(int ms) {
  pollfd entry{FStopPipe[0], POLLIN, 0};
  // True when the whole pause passed, false when a stop came during it; with -1 it waits for the
  // stop alone.
  return ::poll(&entry, 1, ms) == 0;
}

bool TScriptedFtpServer::ReadCommand(std::string& line) {
  for (;;) {
    // A command may arrive split over several recv calls; FInput keeps the unfinished rest.
    const auto feed = FInput.find('\n');
    if (feed != std::string::npos) {
      line = Cp1251ToUtf8(FInput.substr(0, feed));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      FInput.erase(0, feed + 1);
      // Under the lock, as Commands and HasCommands read FCommands from the test thread.
      const std::lock_guard<std::mutex> guard(FLock);
      FCommands.push_back(line);
      return true;
    }
    if (!WaitFor(FControl, FStopPipe[0])) return false;
    char buffer[4096];
    const auto n = ::recv(FControl, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    FInput.append(buffer, static_cast<std::size_t>(n));
  }
}

void TScriptedFtpServer::Send(const std::string& text) {
  if (text.empty()) return;
  // "220 Ready" goes out as "220 Ready\r\n"; text that already ends in a line feed is sent as it
  // stands.
  const std::string reply = text.back() == '\n' ? text : text + "\r\n";
  std::size_t start = 0;
  for (;;) {
    const auto bar = reply.find('|', start);
    // For the last packet bar is npos, and substr takes the rest: "22|0 Ready" sends "22", pauses,
    // then "0 Ready\r\n".
    const std::string packet = Expand(reply.substr(start, bar - start));
    ::send(FControl, packet.data(), packet.size(), MSG_NOSIGNAL);
    if (bar == std::string::npos || !Pause(kPacketPauseMs)) return;
    start = bar + 1;
  }
}

// The placeholders are put in after the packets are split: "%EPSV%" itself holds "|".
std::string TScriptedFtpServer::Expand(std::string text) {
  const auto pasv = text.find("%PASV%");
  if (pasv != std::string::npos) {
    int port = 0;
    // The data listener exists before the reply leaves. A port of 50000 is written as 195,80
    // (50000 = 195 * 256 + 80).
    FDataListener = ListenOnLoopback(FFamily, port);
    text.replace(pasv, 6,
                 "127,0,0,2," + std::to_string(port / 256) + "," + std::to_string(port % 256));
  }
  const auto size = text.find("%SIZE%");
  if (size != std::string::npos) text.replace(size, 6, std::to_string(FLatestDataSize));
  const auto epsv = text.find("%EPSV%");
  if (epsv != std::string::npos) {
    int port = 0;
    FDataListener = ListenOnLoopback(FFamily, port);
    // A port of 50000 gives "|||50000|"; the client takes the host from the control connection.
    text.replace(epsv, 6, "|||" + std::to_string(port) + "|");
  }
  return text;
}

// Binding the local end chooses the source address the client sees. The target is the port of the
// latest PORT command, always over IPv4.
int TScriptedFtpServer::ConnectToClient(const char* fromAddress) {
  const int data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, fromAddress, &local.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(FActivePort));
  if (::bind(data, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(data, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(data);
    return -1;
  }
  return data;
}

void TScriptedFtpServer::TurnedAway() {
  const int stranger = ConnectToClient("127.0.0.2");
  if (stranger < 0) return;
  // The client closes a stranger at once; a client that takes it would be
  // sent the file, which the test then finds missing from Received().
  char byte = 0;
  // Waits at most 5 s for the client's close; a byte read means it took the stranger.
  if (WaitFor(stranger, FStopPipe[0], 5000)) ::recv(stranger, &byte, 1, 0);
  ::close(stranger);
}

void TScriptedFtpServer::TakeData(TData what) {
  if (what == TData::None) return;
  const bool closeEarly = what == TData::CloseEarly;
  if (what == TData::StrangerOnly || what == TData::StrangerThenReceive) TurnedAway();
  if (what == TData::StrangerOnly) return;
  int data = -1;
  // A data listener exists once PASV or EPSV has been played; otherwise the client is in active
  // mode and is connected to.
  if (FDataListener >= 0) {
    if (!WaitFor(FDataListener, FStopPipe[0])) return;
    data = ::accept4(FDataListener, nullptr, nullptr, SOCK_CLOEXEC);
  } else {
    data = ConnectToClient("127.0.0.1");
    if (data < 0) return;
  }
  if (what == TData::Stall) {
    // Holds the connection unread until the stop request.
    Pause(-1);
    ::close(data);
    return;
  }
  char buffer[65536];
  // Reset per connection, so a later SIZE reports only this transfer's bytes.
  FLatestDataSize = 0;
  while (WaitFor(data, FStopPipe[0])) {
    // Reset reads only what is still missing up to kResetAfter, so exactly 20000 bytes are taken;
    // CloseEarly reads once, at most 1000 bytes.
    const std::size_t wanted = what == TData::Reset ? kResetAfter - FLatestDataSize
                               : closeEarly         ? 1000
                                                    : sizeof buffer;
    const auto n = ::recv(data, buffer, std::min(wanted, sizeof buffer), 0);
    if (n <= 0) break;
    FLatestDataSize += static_cast<std::size_t>(n);
    const std::lock_guard<std::mutex> guard(FLock);
    FReceived.append(buffer, static_cast<std::size_t>(n));
    if (closeEarly || (what == TData::Reset && FLatestDataSize == kResetAfter)) break;
  }
  if (what == TData::Reset) {
    // The reset comes once the client can send no more: with the rest of a
    // file in its buffer, it then waits for an acknowledgement.
    int queued = -1;
    int before = -2;
    // Reads the unread byte count every 50 ms until two readings agree, meaning the client has
    // stopped sending; the -1 and -2 starts force at least two readings.
    while (queued != before && Pause(50)) {
      before = queued;
      ::ioctl(data, SIOCINQ, &queued);
    }
    // Linger on with a zero time makes close send a reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(data, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  ::close(data);
}

TReaction TScriptedFtpServer::ReactionTo(const std::string& command) const {
  const TReaction normal = NormalReaction(command);
  const auto different = std::ranges::find(FDifferences, command, &TReaction::Command);
  if (different == FDifferences.end()) return normal;
  TReaction reaction = *different;
  // Every ordinary reaction, the 500 fallback included, has a Reply, so the dereference holds.
  reaction.Reply = different->Reply.value_or(*normal.Reply);
  // Only a 1xx reply opens data: a difference of "550 No" for STOR takes no data connection and,
  // without its own Later, sends no 226.
  const bool opensData = reaction.Reply->starts_with('1');
  reaction.Data =
      opensData ? different->Data.value_or(normal.Data.value_or(TData::None)) : TData::None;
  if (!different->Later) reaction.Later = opensData ? normal.Later : std::nullopt;
  return reaction;
}

bool TScriptedFtpServer::Play(const std::string& command) {
  const TReaction reaction = ReactionTo(command);
  // A stop during the delay ends the dialogue unanswered.
  if (reaction.DelayMs > 0 && !Pause(reaction.DelayMs)) return false;
  Send(reaction.Reply.value_or(""));
  TakeData(reaction.Data.value_or(TData::None));
  Send(reaction.Later.value_or(""));
  switch (reaction.Then) {
    case TThen::GoOn:
      return true;
    case TThen::Close:
      ::close(FControl);
      FControl = -1;
      // Set last, so a test that sees Closed() knows the socket is already shut.
      FClosed = true;
      return false;
    case TThen::Silence: {
      std::string line;
      // Goes on reading and recording commands until the client closes or the stop comes.
      while (ReadCommand(line)) {
      }
      return false;
    }
  }
  return false;
}

void TScriptedFtpServer::Run() {
  if (!WaitFor(FListener, FStopPipe[0])) return;
  FControl = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
  FAccepted = FControl >= 0;
  if (!Play(FtpScript::kConnect)) return;
  // The client's port is parsed before the reaction plays, for a later active data connection:
  // "PORT 127,0,0,1,195,80" gives 195 * 256 + 80 = 50000.
  const std::regex portCommand(R"(PORT (\d+),(\d+),(\d+),(\d+),(\d+),(\d+))");
  std::string line;
  while (ReadCommand(line)) {
    std::smatch match;
    if (std::regex_match(line, match, portCommand)) {
      FActivePort = std::stoi(match[5]) * 256 + std::stoi(match[6]);
    }
    if (!Play(Verb(line))) return;
  }
}

void FtpScript::ExpectCommands(const std::vector<std::string>& got,
                               const std::vector<TExpected>& expected) {
  // A count mismatch stops the check at once and prints every command got; otherwise each command
  // is checked and every mismatch is reported.
  ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
  for (std::size_t i = 0; i < got.size(); ++i) {
    // regex_match needs the pattern to match the whole command, not a part of it.
    if (expected[i].IsPattern) {
      EXPECT_TRUE(std::regex_match(got[i], std::regex(expected[i].Text)))
          << got[i] << " does not match " << expected[i].Text;
    } else {
      EXPECT_EQ(got[i], expected[i].Text);
    }
  }
}
