/*
 * Binds an IPv6 stream socket to ::1 on a port the system picks, and returns the first failure as
 * text, or empty.
 */
#include "support/Ipv6Loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string Ipv6LoopbackProblem() {
  const int s = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::string("no IPv6 socket: ") + std::strerror(errno);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(s);
  if (!bound) return std::string("::1 cannot be bound: ") + std::strerror(error);
  return {};
}
