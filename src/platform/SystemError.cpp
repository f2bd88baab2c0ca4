#include "platform/SystemError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The journal tells a service its stderr stream as "<device>:<inode>"; a
// stderr redirected elsewhere since then has another and gets plain lines.
bool StderrIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat info {};
  if (stream == nullptr || ::fstat(STDERR_FILENO, &info) != 0) return false;
  const std::string own = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  return own == stream;
}

}  // namespace

std::error_code LastSystemError() { return {errno, std::system_category()}; }

void ReportSystemError(const std::string& text, const std::error_code& reason) {
  // "<3>": the journal's error priority, as syslog numbers it.
  const char* priority = StderrIsJournal() ? "<3>" : "";
  const std::string because = reason ? ": " + reason.message() : std::string();
  std::fprintf(stderr, "%szelvar: %s%s\n", priority, text.c_str(), because.c_str());
}
