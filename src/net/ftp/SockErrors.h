#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Exceptions of the socket layer. A cancelled send or read is an EAbortError, so a
// caller can tell an operator's stop from a broken connection.
class ESockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EAbortError : public ESockError {
 public:
  using ESockError::ESockError;
};

// The socket error numbers the station's logs have always shown. POSIX errors are
// mapped onto them so that the texts stay the same.
constexpr std::uint16_t kErrWouldBlock = 10035;
constexpr std::uint16_t kErrNotConnected = 10057;

std::uint16_t SockErrorNumber(int posixError);

// "10061:Connection refused", "Unknown Error No. 12345", or empty for 0.
std::string SockErrorText(std::uint16_t error);
