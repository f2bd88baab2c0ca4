#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

// An IPv4 or IPv6 address with its port, as the socket calls take and give it.
class TSocketAddress {
 public:
  // What a system call gave (getaddrinfo, accept, getpeername, getsockname);
  // nothing when it is neither IPv4 nor IPv6.
  static std::optional<TSocketAddress> From(const sockaddr* address, socklen_t length);
  // A numeric address, "10.0.0.1" or "::1" (an IPv6 one may name its zone,
  // "fe80::1%eth0"), without any lookup; port 0.
  static std::optional<TSocketAddress> Parse(const std::string& text);

  int Family() const { return FStorage.ss_family; }
  const sockaddr* Data() const { return reinterpret_cast<const sockaddr*>(&FStorage); }
  socklen_t Length() const { return FLength; }
  int Port() const;
  void SetPort(int port);
  // The address without its port, as Parse reads it: "10.0.0.1", "::1".
  std::string Text() const;
  // 0.0.0.0 or "::": no peer, as a peer address it would reach this machine.
  bool Unspecified() const;
  // The same host, whatever the ports.
  bool SameHost(const TSocketAddress& other) const;

 private:
  TSocketAddress() = default;

  sockaddr_storage FStorage{};
  socklen_t FLength = 0;
};
