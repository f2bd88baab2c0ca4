#include "support/ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

#include "platform/Cp1251.h"

namespace {

constexpr int kPacketPauseMs = 30;

int ListenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("scripted server: cannot listen");
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

TScriptedFtpServer::TScriptedFtpServer(std::vector<TStep> script) : FScript(std::move(script)) {
  if (::pipe(FStopPipe) != 0) throw std::runtime_error("pipe failed");
  FListener = ListenOnLoopback(FPort);
  FThread = std::thread([this] { Run(); });
}

TScriptedFtpServer::~TScriptedFtpServer() {
  ::write(FStopPipe[1], "x", 1);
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

bool TScriptedFtpServer::HasCommands(std::size_t count) const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FCommands.size() >= count;
}

// Waits for fd or the stop request; false when stopping.
static bool WaitFor(int fd, int stopFd, int timeoutMs = -1) {
  pollfd entries[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  ::poll(entries, 2, timeoutMs);
  return entries[1].revents == 0 && entries[0].revents != 0;
}

bool TScriptedFtpServer::Pause(int ms) {
  pollfd entry{FStopPipe[0], POLLIN, 0};
  return ::poll(&entry, 1, ms) == 0;
}

bool TScriptedFtpServer::ReadCommand(std::string& line) {
  for (;;) {
    const auto feed = FInput.find('\n');
    if (feed != std::string::npos) {
      line = Cp1251ToUtf8(FInput.substr(0, feed));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      FInput.erase(0, feed + 1);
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

void TScriptedFtpServer::Send(const std::string& reply) {
  std::size_t start = 0;
  for (;;) {
    const auto bar = reply.find('|', start);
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
    FDataListener = ListenOnLoopback(port);
    text.replace(pasv, 6,
                 "127,0,0,2," + std::to_string(port / 256) + "," + std::to_string(port % 256));
  }
  const auto epsv = text.find("%EPSV%");
  if (epsv != std::string::npos) {
    int port = 0;
    FDataListener = ListenOnLoopback(port);
    text.replace(epsv, 6, "|||" + std::to_string(port) + "|");
  }
  return text;
}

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
  if (WaitFor(stranger, FStopPipe[0], 5000)) ::recv(stranger, &byte, 1, 0);
  ::close(stranger);
}

void TScriptedFtpServer::TakeData(TAction action) {
  const bool closeEarly = action == TAction::CloseData;
  if (action == TAction::StrangerOnly || action == TAction::StrangerThenData) TurnedAway();
  if (action == TAction::StrangerOnly) return;
  int data = -1;
  if (FDataListener >= 0) {
    if (!WaitFor(FDataListener, FStopPipe[0])) return;
    data = ::accept4(FDataListener, nullptr, nullptr, SOCK_CLOEXEC);
  } else {
    data = ConnectToClient("127.0.0.1");
    if (data < 0) return;
  }
  if (action == TAction::StallData) {
    Pause(-1);
    ::close(data);
    return;
  }
  char buffer[65536];
  while (WaitFor(data, FStopPipe[0])) {
    const auto n = ::recv(data, buffer, closeEarly ? 1000 : sizeof buffer, 0);
    if (n <= 0) break;
    const std::lock_guard<std::mutex> guard(FLock);
    FReceived.append(buffer, static_cast<std::size_t>(n));
    if (closeEarly) break;
  }
  ::close(data);
}

void TScriptedFtpServer::Run() {
  if (!WaitFor(FListener, FStopPipe[0])) return;
  FControl = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
  FAccepted = FControl >= 0;
  const std::regex portCommand(R"(PORT (\d+),(\d+),(\d+),(\d+),(\d+),(\d+))");
  std::string line;
  for (const auto& step : FScript) {
    if (step.ReadsCommand) {
      if (!ReadCommand(line)) return;
      std::smatch match;
      if (std::regex_match(line, match, portCommand)) {
        FActivePort = std::stoi(match[5]) * 256 + std::stoi(match[6]);
      }
    }
    if (step.DelayMs > 0 && !Pause(step.DelayMs)) return;
    Send(step.Reply);
    switch (step.Action) {
      case TAction::Reply:
        break;
      case TAction::ReplyAndClose:
        ::close(FControl);
        FControl = -1;
        FClosed = true;
        return;
      case TAction::ReplyAndHang:
        while (ReadCommand(line)) {
        }
        return;
      case TAction::ReceiveData:
      case TAction::CloseData:
      case TAction::StallData:
      case TAction::StrangerOnly:
      case TAction::StrangerThenData:
        TakeData(step.Action);
        break;
    }
  }
  while (ReadCommand(line)) {
    Send(line == "QUIT" ? "221 Goodbye.\r\n" : "500 Unexpected command.\r\n");
  }
}
