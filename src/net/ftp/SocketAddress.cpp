/*
 * Holds one IPv4 or IPv6 address with its port in a sockaddr_storage, together with the length the
 * socket calls need. From copies what a system call filled in, and Parse makes one from numeric
 * text with getaddrinfo. The other methods read or change the port and host through IPv4 or IPv6
 * views of the same storage. Family picks the view, so every method other than From reads a family
 * that is not AF_INET as IPv6.
 */
#include "net/ftp/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace {

const sockaddr_in& V4(const sockaddr_storage& storage) {
  return reinterpret_cast<const sockaddr_in&>(storage);
}
const sockaddr_in6& V6(const sockaddr_storage& storage) {
  return reinterpret_cast<const sockaddr_in6&>(storage);
}

}  // namespace

// The length checks make sure the buffer holds the whole structure of its family. The stored
// length is that structure's size, not the given one: an accept into a full sockaddr_storage that
// yields IPv4 keeps only sizeof(sockaddr_in).
std::optional<TSocketAddress> TSocketAddress::From(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return std::nullopt;
  const bool v4 = address->sa_family == AF_INET && length >= sizeof(sockaddr_in);
  const bool v6 = address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6);
  if (!v4 && !v6) return std::nullopt;
  TSocketAddress result;
  result.FLength = v4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  std::memcpy(&result.FStorage, address, result.FLength);
  return result;
}

// Empty text is refused before any lookup, and only the first result of getaddrinfo is used.
std::optional<TSocketAddress> TSocketAddress::Parse(const std::string& text) {
  if (text.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (::getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return std::nullopt;
  }
  auto result = From(list->ai_addr, list->ai_addrlen);
  ::freeaddrinfo(list);
  // getaddrinfo also takes the old short forms ("10.1", "0x7f.1"): only a
  // dotted quad is an IPv4 address, anything else is a name to look up.
  in_addr dotted{};
  // "10.1" passes getaddrinfo as an IPv4 address but fails inet_pton, so it comes back as nothing.
  // IPv6 results are not checked again here.
  if (result && result->Family() == AF_INET && ::inet_pton(AF_INET, text.c_str(), &dotted) != 1) {
    return std::nullopt;
  }
  return result;
}

// The port is stored in network byte order and handed out in host order.
int TSocketAddress::Port() const {
  return ntohs(Family() == AF_INET ? V4(FStorage).sin_port : V6(FStorage).sin6_port);
}

void TSocketAddress::SetPort(int port) {
  const auto value = htons(static_cast<std::uint16_t>(port));
  if (Family() == AF_INET) {
    reinterpret_cast<sockaddr_in&>(FStorage).sin_port = value;
  } else {
    reinterpret_cast<sockaddr_in6&>(FStorage).sin6_port = value;
  }
}

// NI_NUMERICHOST keeps this off the network. A failed conversion gives an empty string, not an
// error.
std::string TSocketAddress::Text() const {
  char text[NI_MAXHOST] = {};
  if (::getnameinfo(Data(), FLength, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return text;
}

bool TSocketAddress::Unspecified() const {
  if (Family() == AF_INET) return V4(FStorage).sin_addr.s_addr == htonl(INADDR_ANY);
  return IN6_IS_ADDR_UNSPECIFIED(&V6(FStorage).sin6_addr);
}

// Only the addresses are compared, not ports or IPv6 zones. An IPv4 address and its IPv4-mapped
// IPv6 form count as different hosts because the families differ.
bool TSocketAddress::SameHost(const TSocketAddress& other) const {
  if (Family() != other.Family()) return false;
  if (Family() == AF_INET)
    return V4(FStorage).sin_addr.s_addr == V4(other.FStorage).sin_addr.s_addr;
  return IN6_ARE_ADDR_EQUAL(&V6(FStorage).sin6_addr, &V6(other.FStorage).sin6_addr);
}
