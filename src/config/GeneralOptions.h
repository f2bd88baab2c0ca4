#pragma once

#include <atomic>
#include <string>
#include <vector>

// The general options as the window's option pages hold them. Read at the
// moment of use, so a change takes effect at once; the worker thread reads the
// switches and numbers too, hence the atomics. Integer options are clamped
// into their ranges when set.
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

  // Main thread only.
  std::vector<std::string> CBoxTypeData{"По СИКН", "По линии №"};  // + extra lists like "1;2"
  std::string FSDKUSystem = "YRM_N Trend (\"VORSANT\")";
  std::string FSDKUObject = "СИКН №";
  int LeftPos = 50;
  int TopPos = 50;
};
