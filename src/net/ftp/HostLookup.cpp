/*
 * Resolves host names and splits host:port text. SystemResolveHost asks getaddrinfo and prefers
 * the first IPv4 address it finds. THostLookup runs any resolver on a detached thread and hands
 * the result over through state that the thread and the lookup object share, so the caller can
 * poll Done and then read Result without ever blocking on the lookup.
 */
#include "net/ftp/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

// The port of "2121": digits only, at most 65535; nothing otherwise.
std::optional<int> PortNumber(const std::string& text) {
  // With five digits at most, stoi cannot overflow. Text like "+1" or " 21" fails the digit test,
  // and "99999" passes it only to be refused below.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<TSocketAddress> SystemResolveHost(const std::string& name) {
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // With no service given, every address found carries port 0.
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return std::nullopt;
  }
  std::optional<TSocketAddress> address;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const auto found = TSocketAddress::From(entry->ai_addr, entry->ai_addrlen);
    if (!found) continue;
    // The first IPv4 address ends the walk; until one turns up, the first usable address of any
    // family is kept.
    if (found->Family() == AF_INET) {
      address = found;
      break;
    }
    if (!address) address = found;
  }
  ::freeaddrinfo(list);
  return address;
}

THostPort SplitHostPort(const std::string& text, int defaultPort) {
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    // "[::1" without a closing bracket is taken whole as the name.
    if (close == std::string::npos) return {text, defaultPort};
    const std::string name = text.substr(1, close - 1);
    if (close + 1 == text.size()) return {name, defaultPort};
    // "[::1]x21" and "[::1]:" give no port, so the whole text, brackets included, becomes the
    // name.
    const auto port = text[close + 1] == ':' ? PortNumber(text.substr(close + 2)) : std::nullopt;
    if (!port) return {text, defaultPort};
    return {name, *port};
  }
  const auto colon = text.find(':');
  // Two or more colons mean an unbracketed IPv6 address such as "::1", which is not split.
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    return {text, defaultPort};
  }
  const auto port = PortNumber(text.substr(colon + 1));
  if (!port) return {text, defaultPort};
  return {text.substr(0, colon), *port};
}

struct THostLookup::TState {
  mutable std::mutex Lock;
  bool Done = false;
  std::optional<TSocketAddress> Result;
};

THostLookup::THostLookup(THostResolver resolver, std::string name)
    : FState(std::make_shared<TState>()) {
  // The thread keeps its own reference to the shared state, so it can still store its result after
  // the THostLookup is gone; the state lives until both have let go.
  std::thread([state = FState, resolver = std::move(resolver), name = std::move(name)] {
    std::optional<TSocketAddress> result;
    try {
      result = resolver(name);
    } catch (...) {
      // A resolver that throws has found nothing.
    }
    // The result is stored under the same lock that sets Done, so a caller that sees Done also
    // sees the result.
    const std::lock_guard<std::mutex> guard(state->Lock);
    state->Result = result;
    state->Done = true;
  }).detach();
}

bool THostLookup::Done() const {
  const std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Done;
}

std::optional<TSocketAddress> THostLookup::Result() const {
  const std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Result;
}
