/*
 * Writes the chat script that dials a number and turns chat's exit code back into an error. Both
 * read the one abort table, so the table's order fixes what each exit code means.
 */
#include "net/dialup/ChatScript.h"

#include "net/dialup/RasTypes.h"

namespace {

struct TAbort {
  const char* Text;
  int Error;
};

const TAbort kAborts[] = {
    {"BUSY", ERROR_LINE_BUSY},
    {"'NO CARRIER'", ERROR_NO_ANSWER},
    {"'NO DIALTONE'", ERROR_NO_DIALTONE},
    {"'NO DIAL TONE'", ERROR_NO_DIALTONE},
    {"'NO ANSWER'", ERROR_NO_ANSWER},
    {"ERROR", ERROR_FROM_DEVICE},
};
constexpr int kFirstAbortExit = 4;
constexpr int kTimeoutExit = 3;

}  // namespace

std::string ChatScriptText(const std::string& number) {
  std::string text;
  for (const TAbort& abort : kAborts) text += std::string("ABORT ") + abort.Text + "\n";
  text += "TIMEOUT 60\n'' ATZ\nOK ATDT" + number + "\nCONNECT ''\n";
  return text;
}

int ChatExitError(int exitCode) {
  if (exitCode == kTimeoutExit) return ERROR_NO_ANSWER;
  // Exit 5 gives index 1, 'NO CARRIER', so ERROR_NO_ANSWER; any code not 3 and outside the table's
  // range falls to ERROR_FROM_DEVICE.
  const int abort = exitCode - kFirstAbortExit;
  if (abort >= 0 && abort < static_cast<int>(std::size(kAborts))) return kAborts[abort].Error;
  return ERROR_FROM_DEVICE;
}
