#pragma once

#include <atomic>
#include <string>
#include <vector>

// The allowed range of an integer option; a value given to its edit, or read
// from the settings file, is clamped into it.
struct TOptionRange {
  int Min;
  int Max;
  int Clamp(int value) const { return value < Min ? Min : (value > Max ? Max : value); }
};

inline constexpr TOptionRange kCountDialRange{1, 100};
inline constexpr TOptionRange kPauseRange{1, 120};
inline constexpr TOptionRange kWaitNetRange{0, 600};
inline constexpr TOptionRange kLogFileRange{50, 5000};
inline constexpr TOptionRange kFTPTimeOutRange{1, 60};
inline constexpr TOptionRange kRetryPauseRange{1, 3600};

// The general options as the window's option pages hold them. Read at the
// moment of use, so a change takes effect at once; the worker thread reads the
// switches and numbers too, hence the atomics.
struct TGeneralOptions {
  // "Модем"
  std::atomic<bool> ChkComAutoDial{false};
  std::atomic<int> EdCountDial{1};  // 1 ... 100
  std::atomic<int> EdPause{60};     // 1 ... 120 s
  std::atomic<int> EdWaitNet{60};   // 0 ... 600 s
  std::atomic<bool> ChkComAutoConnect{false};
  std::atomic<bool> ChkComAutoDisconnect{true};
  // "Log-файл"
  std::atomic<bool> ChkLogConnect{true};
  std::atomic<bool> ChkLogErrConnect{true};
  std::atomic<bool> ChkLogFiles{false};
  std::atomic<bool> ChkLogErrFiles{true};
  std::atomic<bool> ChkLogServer{true};
  std::atomic<bool> ChkLogFTPConnect{true};
  std::atomic<bool> ChkLogFTPErr{true};
  std::atomic<int> EdLogFile{200};  // 50 ... 5000 lines
  // "Общие"
  std::atomic<bool> ChkFTPTimeOut{false};  // no FTP time limit
  std::atomic<int> EdFTPTimeOut{3};        // 1 ... 60 s
  std::atomic<bool> ChkFTPPswd{true};
  std::atomic<bool> ChkYRMCon{true};
  // A failed delivery is tried again after a pause that starts at
  // EdRetryPause and doubles with each failure up to EdRetryPauseMax.
  std::atomic<bool> ChkRetry{true};
  std::atomic<int> EdRetryPause{15};      // 1 ... 3600 s
  std::atomic<int> EdRetryPauseMax{300};  // 1 ... 3600 s

  // Main thread only.
  std::vector<std::string> CBoxTypeData{"По СИКН", "По линии №"};  // + extra lists like "1;2"
  std::string FSDKUSystem = "YRM_N Trend (\"VORSANT\")";
  std::string FSDKUObject = "СИКН №";
  // The main window's position, kept in the section "Window".
  int LeftPos = 50;
  int TopPos = 50;
};

// The redial count and the pause between calls matter only with redialling on.
inline bool RedialSettingsEnabled(const TGeneralOptions& options) { return options.ChkComAutoDial; }
// The pauses of the catch-up matter only with it on.
inline bool RetrySettingsEnabled(const TGeneralOptions& options) { return options.ChkRetry; }
// The FTP wait edit applies only while the wait is limited.
inline bool FTPTimeOutEnabled(const TGeneralOptions& options) { return !options.ChkFTPTimeOut; }
