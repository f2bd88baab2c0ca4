#include "net/dialup/PppdProgress.h"

#include <cstdlib>

#include "net/dialup/ChatScript.h"
#include "net/dialup/RasTypes.h"

namespace {

struct TLineRule {
  const char* Text;
  int State;  // -1: none
  int Error;
};

// First match wins: "send (ATD" before the plainer "send (".
const TLineRule kLineRules[] = {
    {"send (ATD", RASCS_ConnectDevice, 0},
    {"send (", RASCS_PortOpened, 0},
    {"Serial connection established", RASCS_DeviceConnected, 0},
    {"Connect: ppp", RASCS_AllDevicesConnected, 0},
    {"authentication succeeded", RASCS_Authenticated, 0},
    {"authentication failed", -1, ERROR_AUTHENTICATION_FAILURE},
    {"local  IP address", RASCS_Projected, 0},
    {"local IP address", RASCS_Projected, 0},
    {"remote IP address", RASCS_Connected, 0},
    {"LCP: timeout sending Config-Requests", -1, ERROR_PPP_TIMEOUT},
    {"Modem hangup", -1, ERROR_REMOTE_DISCONNECTION},
    {"lacks kernel support for PPP", -1, ERROR_PPP_NO_PROTOCOLS_CONFIGURED},
    {"is locked by pid", -1, ERROR_PORT_ALREADY_OPEN},
    {"Failed to open /dev/", -1, ERROR_DEVICE_DOES_NOT_EXIST},
};

const char kChatExitMark[] = "chat-exit ";

}  // namespace

TPppdProgress PppdLineProgress(const std::string& line) {
  const auto chat = line.find(kChatExitMark);
  if (chat != std::string::npos) {
    const int code = std::atoi(line.c_str() + chat + sizeof(kChatExitMark) - 1);
    return TPppdProgress{std::nullopt, code == 0 ? 0 : ChatExitError(code)};
  }
  for (const TLineRule& rule : kLineRules) {
    if (line.find(rule.Text) == std::string::npos) continue;
    TPppdProgress progress;
    if (rule.State >= 0) progress.State = rule.State;
    progress.Error = rule.Error;
    return progress;
  }
  return {};
}

int PppdExitError(int exitCode, bool hungUp) {
  if (hungUp) return ERROR_USER_DISCONNECTION;
  switch (exitCode) {
    case 2:
      return ERROR_CANNOT_LOAD_PHONEBOOK;  // bad options in the peers file
    case 3:
      return ERROR_ACCESS_DENIED;  // not allowed to run pppd
    case 4:
      return ERROR_PPP_NO_PROTOCOLS_CONFIGURED;  // no PPP in the kernel
    case 5:
      return ERROR_USER_DISCONNECTION;  // ended by a signal
    case 6:
      return ERROR_PORT_ALREADY_OPEN;  // serial port locked
    case 7:
      return ERROR_PORT_NOT_AVAILABLE;  // serial port cannot be opened
    case 10:
      return ERROR_PPP_LCP_TERMINATED;  // negotiation failed
    case 11:                            // the peer did not authenticate
    case 19:
      return ERROR_AUTHENTICATION_FAILURE;  // we did not authenticate
    case 12:                                // idle time-out
    case 13:                                // connect time limit
    case 15:
      return ERROR_NO_CONNECTION;  // peer stopped answering echoes
    case 16:
      return ERROR_REMOTE_DISCONNECTION;  // modem hung up
    default:
      return ERROR_FROM_DEVICE;  // 0, 1, 8, 9, 14, 17, 18, others
  }
}
