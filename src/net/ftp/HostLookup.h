#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/ftp/SocketAddress.h"

// Finds the address of a host name (port 0), or nothing.
using THostResolver = std::function<std::optional<TSocketAddress>(const std::string& name)>;

// A name with IPv4 and IPv6 addresses gives its first IPv4 one, as it did when
// only IPv4 was looked up: a server that listens on IPv4 alone is reached as
// before, whatever the system's order of preference. A name with only IPv6
// addresses gives the first of them.
std::optional<TSocketAddress> SystemResolveHost(const std::string& name);

// Splits "name:2121" into the name and its port, and an IPv6 address in
// brackets, "[::1]:2121" or "[::1]", into the address and its port. Without a
// port part (or with one that is no port number) the whole text is the name
// and the port is defaultPort; so is a bare IPv6 address, "::1", whose last
// group could not be told from a port.
struct THostPort {
  std::string Name;
  int Port;
};
THostPort SplitHostPort(const std::string& text, int defaultPort);

// A lookup that runs beside the waiting caller, so the caller can give up on it at
// a deadline or a cancel; an abandoned lookup finishes on its own and is dropped.
class THostLookup {
 public:
  THostLookup(THostResolver resolver, std::string name);
  bool Done() const;
  std::optional<TSocketAddress> Result() const;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};
