#pragma once

#include <string>

// The codes and records of the remote access service, kept as the platform gives
// them so that the owner's handlers read the same numbers on every backend.

// Connection states.
enum TRasConnState : int {
  RASCS_OpenPort = 0,
  RASCS_PortOpened = 1,
  RASCS_ConnectDevice = 2,
  RASCS_DeviceConnected = 3,
  RASCS_AllDevicesConnected = 4,
  RASCS_Authenticate = 5,
  RASCS_AuthNotify = 6,
  RASCS_AuthRetry = 7,
  RASCS_AuthCallback = 8,
  RASCS_AuthChangePassword = 9,
  RASCS_AuthProject = 10,
  RASCS_AuthLinkSpeed = 11,
  RASCS_AuthAck = 12,
  RASCS_ReAuthenticate = 13,
  RASCS_Authenticated = 14,
  RASCS_PrepareForCallback = 15,
  RASCS_WaitForModemReset = 16,
  RASCS_WaitForCallback = 17,
  RASCS_Projected = 18,
  RASCS_StartAuthentication = 19,
  RASCS_CallbackComplete = 20,
  RASCS_LogonNetwork = 21,
  RASCS_Interactive = 4096,
  RASCS_RetryAuthentication = 4097,
  RASCS_CallbackSetByCaller = 4098,
  RASCS_PasswordExpired = 4099,
  RASCS_Connected = 8192,
  RASCS_Disconnected = 8193,
};

// Error codes used by the backends (the platform's numbers).
enum TRasError : int {
  RAS_OK = 0,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_CALL_NOT_IMPLEMENTED = 120,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_PORT_ALREADY_OPEN = 602,
  ERROR_DEVICE_DOES_NOT_EXIST = 608,
  ERROR_CANNOT_OPEN_PHONEBOOK = 621,
  ERROR_CANNOT_LOAD_PHONEBOOK = 622,
  ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623,
  ERROR_REMOTE_DISCONNECTION = 629,
  ERROR_USER_DISCONNECTION = 631,
  ERROR_PORT_NOT_AVAILABLE = 633,
  ERROR_REQUEST_TIMEOUT = 638,
  ERROR_FROM_DEVICE = 651,
  ERROR_NO_CONNECTION = 668,
  ERROR_LINE_BUSY = 676,
  ERROR_NO_ANSWER = 678,
  ERROR_NO_DIALTONE = 680,
  ERROR_AUTHENTICATION_FAILURE = 691,
  ERROR_PORT_OR_DEVICE = 692,
  ERROR_PPP_TIMEOUT = 718,
  ERROR_PPP_NO_PROTOCOLS_CONFIGURED = 720,
  ERROR_PPP_LCP_TERMINATED = 734,
  ERROR_CANCELLED = 1223,
};

// What the dial needs of a phonebook entry.
struct TDialParams {
  std::string EntryName;
  std::string PhoneNumber;
  std::string UserName;
};

// One active connection as the enumeration lists it.
struct TRasConn {
  int Handle = 0;
  std::string EntryName;
  std::string DeviceType;
  std::string DeviceName;
};

// The status of one connection.
struct TRasConnStatus {
  int State = RASCS_OpenPort;
  int Error = 0;
  std::string DeviceType;
  std::string DeviceName;
};

// A new phonebook entry as the new-entry dialog collects it.
struct TNewEntry {
  std::string Name;
  std::string PhoneNumber;
  std::string Device;
  int Speed = 115200;
  std::string User;
  std::string Password;
};
