#pragma once

#include <string>

#include "platform/Messages.h"
#include "log/EventLog.h"
#include "platform/Dispatcher.h"

// The main window's logic without its widgets: it owns every component and all
// run-time state, and runs start-up and shut-down in their fixed order. The Qt
// window shows its models and forwards the operator's actions to it.
class TZelvarForm {
 public:
  TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder);

  // Start-up: settings, log, start line.
  void FormCreate();

  // May the window close? Asks the operator unless askOperator is false (a
  // shut-down signal closes without the question).
  bool FormCloseQuery(bool askOperator = true);

  // Shut-down: waits for the worker, saves the settings and Log.txt.
  void FormClose();

  void InitPaths();

  const std::string& AppPath() const { return FAppPath; }
  const std::string& HelpFile() const { return FHelpFile; }
  TEventLog& LBLog() { return FLog; }
  TDispatcher& Dispatcher() { return FDispatcher; }

  // Appends one composed line to the event log; callable from both threads.
  void WriteLog(const std::string& line) { FLog.WriteLog(line); }

 private:
  TDispatcher& FDispatcher;
  TMessages& FMessages;
  std::string FProgramFolder;

  std::string FAppPath;
  std::string FHelpFile;
  int FLogLimit = 200;
  TEventLog FLog;

  int FEditHours = 0;
  int FEditLine = 0;
  int FBaseFileTypes = 0;
};
