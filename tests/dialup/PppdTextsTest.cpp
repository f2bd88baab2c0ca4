/*
 * Tests the pure text mappings the pppd backend uses. These are pppd and chat output lines to dial
 * states or errors, pppd exit codes to errors, the chat script's abort order to chat exit codes,
 * and the command line that starts pppd for an entry. Each is checked as a table of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include "net/dialup/ChatScript.h"
#include "net/dialup/PeersFolder.h"
#include "net/dialup/PppdProgress.h"
#include "net/dialup/RasTypes.h"

namespace {

// A line yields either a state or an error. chat-exit 4 means busy, 3 means no answer, and 0 means
// nothing. Lines that only echo what chat expects or aborts on yield nothing.
TEST(PppdProgress, OutputLinesBecomeStatesOrErrors) {
  const struct {
    const char* Line;
    int State;  // -1: none
    int Error;
  } cases[] = {
      {"send (ATZ^M)", RASCS_PortOpened, 0},
      {"send (ATDT5551234^M)", RASCS_ConnectDevice, 0},
      {"Serial connection established.", RASCS_DeviceConnected, 0},
      {"Connect: ppp0 <--> /dev/ttyUSB0", RASCS_AllDevicesConnected, 0},
      {"PAP authentication succeeded", RASCS_Authenticated, 0},
      {"CHAP authentication succeeded", RASCS_Authenticated, 0},
      {"local  IP address 10.1.0.2", RASCS_Projected, 0},
      {"remote IP address 10.1.0.1", RASCS_Connected, 0},
      {"PAP authentication failed", -1, ERROR_AUTHENTICATION_FAILURE},
      {"LCP: timeout sending Config-Requests", -1, ERROR_PPP_TIMEOUT},
      {"Modem hangup", -1, ERROR_REMOTE_DISCONNECTION},
      {"Device /dev/ttyS0 is locked by pid 912", -1, ERROR_PORT_ALREADY_OPEN},
      {"Failed to open /dev/ttyUSB3: No such file or directory", -1, ERROR_DEVICE_DOES_NOT_EXIST},
      {"This system lacks kernel support for PPP.", -1, ERROR_PPP_NO_PROTOCOLS_CONFIGURED},
      {"chat-exit 4", -1, ERROR_LINE_BUSY},
      {"chat-exit 3", -1, ERROR_NO_ANSWER},
      {"chat-exit 0", -1, 0},
      // Chat's own report of its abort strings is no failure.
      {"abort on (BUSY)", -1, 0},
      {"expect (CONNECT)", -1, 0},
      {"", -1, 0},
  };
  for (const auto& c : cases) {
    const TPppdProgress progress = PppdLineProgress(c.Line);
    EXPECT_EQ(progress.State.value_or(-1), c.State) << c.Line;
    EXPECT_EQ(progress.Error, c.Error) << c.Line;
  }
}

// After a hang-up, any exit code, even 16 or -1, reads as user disconnection. Without one, 0 and
// -1 fall back to ERROR_FROM_DEVICE, and 11 and 19 share the authentication failure.
TEST(PppdProgress, ExitCodesBecomeErrors) {
  const struct {
    int ExitCode;
    bool HungUp;
    int Error;
  } cases[] = {
      {2, false, ERROR_CANNOT_LOAD_PHONEBOOK},
      {3, false, ERROR_ACCESS_DENIED},
      {4, false, ERROR_PPP_NO_PROTOCOLS_CONFIGURED},
      {5, false, ERROR_USER_DISCONNECTION},
      {6, false, ERROR_PORT_ALREADY_OPEN},
      {7, false, ERROR_PORT_NOT_AVAILABLE},
      {8, false, ERROR_FROM_DEVICE},
      {10, false, ERROR_PPP_LCP_TERMINATED},
      {11, false, ERROR_AUTHENTICATION_FAILURE},
      {19, false, ERROR_AUTHENTICATION_FAILURE},
      {15, false, ERROR_NO_CONNECTION},
      {16, false, ERROR_REMOTE_DISCONNECTION},
      {0, false, ERROR_FROM_DEVICE},
      {-1, false, ERROR_FROM_DEVICE},
      {16, true, ERROR_USER_DISCONNECTION},
      {-1, true, ERROR_USER_DISCONNECTION},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PppdExitError(c.ExitCode, c.HungUp), c.Error)
        << "exit " << c.ExitCode << (c.HungUp ? " after hang-up" : "");
  }
}

TEST(ChatScript, AbortStringsAndExitCodesAgree) {
  const std::string script = ChatScriptText("5551234");
  // Chat numbers its abort strings from exit code 4 in the order of the script.
  const struct {
    const char* Abort;
    int ExitCode;
    int Error;
  } aborts[] = {
      {"ABORT BUSY\n", 4, ERROR_LINE_BUSY},
      {"ABORT 'NO CARRIER'\n", 5, ERROR_NO_ANSWER},
      {"ABORT 'NO DIALTONE'\n", 6, ERROR_NO_DIALTONE},
      {"ABORT 'NO DIAL TONE'\n", 7, ERROR_NO_DIALTONE},
      {"ABORT 'NO ANSWER'\n", 8, ERROR_NO_ANSWER},
      {"ABORT ERROR\n", 9, ERROR_FROM_DEVICE},
  };
  std::size_t previous = 0;
  for (const auto& abort : aborts) {
    const std::size_t at = script.find(abort.Abort);
    ASSERT_NE(at, std::string::npos) << abort.Abort;
    // Each abort string must come after the previous one, because its position sets chat's exit
    // code: BUSY, first, gives 4, and ERROR, sixth, gives 9.
    EXPECT_TRUE(at == 0 || at > previous) << abort.Abort << " out of order";
    previous = at;
    EXPECT_EQ(ChatExitError(abort.ExitCode), abort.Error) << abort.Abort;
  }
  // The dial command is sent after OK, and the script then waits for CONNECT.
  EXPECT_NE(script.find("OK ATDT5551234\nCONNECT ''\n"), std::string::npos);
  // Codes beyond the abort list or below it, such as 10 and 1, map to ERROR_FROM_DEVICE.
  EXPECT_EQ(ChatExitError(10), ERROR_FROM_DEVICE);
  EXPECT_EQ(ChatExitError(1), ERROR_FROM_DEVICE);
}

TEST(PppdCommandLine, CallsTheEntryInTheForegroundWithItsLogOnStandardOutput) {
  // An entry in /etc/ppp/peers is passed by name after "call". A name with a blank stays one
  // argument, since the result is a vector rather than a shell string.
  EXPECT_EQ(
      PppdCommandLine("/usr/sbin/pppd", TPeersFolder("/etc/ppp/peers"), "Офис 2"),
      (std::vector<std::string>{"/usr/sbin/pppd", "call", "Офис 2", "nodetach", "logfd", "1"}));
  // pppd looks up "call" names in its own folder only: another folder's
  // entry is given by its file, or the dial would never find it.
  EXPECT_EQ(PppdCommandLine("/usr/sbin/pppd", TPeersFolder("/srv/peers/"), "Офис 2"),
            (std::vector<std::string>{"/usr/sbin/pppd", "file", "/srv/peers/Офис 2", "nodetach",
                                      "logfd", "1"}));
}

}  // namespace
