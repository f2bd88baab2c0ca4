#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

// The system's reason for the last failed call (errno); no error when errno is 0.
std::error_code LastSystemError();

// A failure whose text a person reads as it stands, with the system's reason
// kept beside it rather than in it: the texts are fixed, the reason goes to
// the diagnostic stream (ReportSystemError).
class EReasonedError : public std::runtime_error {
 public:
  EReasonedError(const std::string& text, std::error_code reason)
      : std::runtime_error(text), FReason(reason) {}
  const std::error_code& Reason() const { return FReason; }

 private:
  std::error_code FReason;
};

// Writes "zelvar: <text>: <reason>" to stderr. Under a service manager whose
// journal takes stderr, the line carries the error priority.
void ReportSystemError(const std::string& text, const std::error_code& reason);
