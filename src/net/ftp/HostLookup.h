#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Finds the IPv4 address of a host name, in network byte order, or nothing. A name
// that has only IPv6 addresses has no address here: the station's peers speak IPv4.
using THostResolver = std::function<std::optional<std::uint32_t>(const std::string& name)>;

std::optional<std::uint32_t> SystemResolveHost(const std::string& name);

// The address of a dotted IPv4 text ("10.0.0.1"), without any lookup.
std::optional<std::uint32_t> ParseDottedAddress(const std::string& text);

// Splits "name:2121" into the name and its port; without a port part (or with one
// that is no port number) the whole text is the name and the port is defaultPort.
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
  std::optional<std::uint32_t> Result() const;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};
