#include "net/ftp/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>
#include <thread>

std::optional<std::uint32_t> SystemResolveHost(const std::string& name) {
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return std::nullopt;
  }
  std::optional<std::uint32_t> address;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  ::freeaddrinfo(list);
  return address;
}

std::optional<std::uint32_t> ParseDottedAddress(const std::string& text) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

THostPort SplitHostPort(const std::string& text, int defaultPort) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    return {text, defaultPort};
  }
  const std::string tail = text.substr(colon + 1);
  if (tail.empty() || tail.size() > 5 ||
      tail.find_first_not_of("0123456789") != std::string::npos) {
    return {text, defaultPort};
  }
  const int port = std::stoi(tail);
  if (port > 65535) return {text, defaultPort};
  return {text.substr(0, colon), port};
}

struct THostLookup::TState {
  mutable std::mutex Lock;
  bool Done = false;
  std::optional<std::uint32_t> Result;
};

THostLookup::THostLookup(THostResolver resolver, std::string name)
    : FState(std::make_shared<TState>()) {
  std::thread([state = FState, resolver = std::move(resolver), name = std::move(name)] {
    std::optional<std::uint32_t> result;
    try {
      result = resolver(name);
    } catch (...) {
      // A resolver that throws has found nothing.
    }
    const std::lock_guard<std::mutex> guard(state->Lock);
    state->Result = result;
    state->Done = true;
  }).detach();
}

bool THostLookup::Done() const {
  const std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Done;
}

std::optional<std::uint32_t> THostLookup::Result() const {
  const std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Result;
}
