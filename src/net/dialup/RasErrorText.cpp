/*
 * Turns a dial error code into an English message for display, naming the code itself when it is
 * not in the table.
 */
#include "net/dialup/RasErrorText.h"

#include <map>

#include "net/dialup/RasTypes.h"

std::string RasErrorText(int error) {
  // A function-local static, built once on first use; C++ makes that first construction
  // thread-safe.
  static const std::map<int, std::string> texts = {
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ERROR_PORT_ALREADY_OPEN, "The port is already open."},
      {ERROR_DEVICE_DOES_NOT_EXIST, "The device does not exist."},
      {ERROR_CANNOT_OPEN_PHONEBOOK, "Cannot open the phone book file."},
      {ERROR_CANNOT_LOAD_PHONEBOOK, "Cannot load the phone book file."},
      {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "Cannot find the phone book entry."},
      {ERROR_REMOTE_DISCONNECTION, "The port was disconnected by the remote machine."},
      {ERROR_USER_DISCONNECTION, "The port was disconnected by the user."},
      {ERROR_PORT_NOT_AVAILABLE, "The port is already in use or is not configured for dial-out."},
      {ERROR_REQUEST_TIMEOUT, "The request has timed out."},
      {ERROR_FROM_DEVICE, "The modem (or other connecting device) has reported an error."},
      {ERROR_NO_CONNECTION, "The connection was dropped."},
      {ERROR_LINE_BUSY, "The line is busy."},
      {ERROR_NO_ANSWER, "There is no answer."},
      {ERROR_NO_DIALTONE, "There is no dial tone."},
      {ERROR_AUTHENTICATION_FAILURE, "Access denied: the user name or password is not valid."},
      {ERROR_PORT_OR_DEVICE, "There is a hardware failure in the modem."},
      {ERROR_PPP_TIMEOUT, "The remote computer did not respond in time (PPP time-out)."},
      {ERROR_PPP_NO_PROTOCOLS_CONFIGURED, "No PPP control protocols configured."},
      {ERROR_PPP_LCP_TERMINATED, "The PPP link control protocol was terminated."},
      {ERROR_CANCELLED, "The operation was canceled by the user."},
  };
  const auto found = texts.find(error);
  // A code missing from the table, such as 1234, gives "Error 1234".
  return found != texts.end() ? found->second : "Error " + std::to_string(error);
}
