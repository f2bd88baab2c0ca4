#pragma once

#include <string>
#include <vector>

#include "app/ConfigTree.h"
#include "config/GeneralOptions.h"
#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "data/DataTypeCatalogue.h"
#include "data/ManualParams.h"
#include "log/EventLog.h"
#include "platform/Messages.h"
#include "platform/Dispatcher.h"

// The main window's logic without its widgets: it owns every component and all
// run-time state, and runs start-up and shut-down in their fixed order. The Qt
// window shows its models and forwards the operator's actions to it.
class TZelvarForm {
 public:
  TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder);

  // Start-up: data type catalogue, receivers and their staging folders, general
  // options, manual parameters, log, start line, configuration tree.
  void FormCreate();

  // Loads the window position into the options.
  void FormShow();

  // May the window close? Asks the operator unless askOperator is false (a
  // shut-down signal closes without the question).
  bool FormCloseQuery(bool askOperator = true);

  // Shut-down: saves the window position and the options, frees the receivers,
  // waits for the worker, writes Log.txt.
  void FormClose();

  void InitPaths();

  const std::string& AppPath() const { return FAppPath; }
  const std::string& HelpFile() const { return FHelpFile; }
  TEventLog& LBLog() { return FLog; }
  TDispatcher& Dispatcher() { return FDispatcher; }
  TIniCtrl& IniCtrl() { return FIniCtrl; }
  TGeneralOptions& Options() { return FOptions; }
  TDataTypeCatalogue& DataTypes() { return FDataTypes; }
  TRecieverList& Recievers() { return FRecieverList; }
  TManualParams& Params() { return FParams; }
  TConfigTree& TreeSet() { return FTreeSet; }

  // Appends one composed line to the event log; callable from both threads.
  void WriteLog(const std::string& line) { FLog.WriteLog(line); }

 private:
  // A settings problem worked around: an error line of the log. During the
  // start the lines wait until the log is loaded and the start line written.
  void ReportConfigProblem(const std::string& text);
  // Runs a settings save; its failure reaches the operator as a message.
  template <typename TSave>
  void SaveShowingError(TSave save);

  TDispatcher& FDispatcher;
  TMessages& FMessages;
  std::string FProgramFolder;

  std::string FAppPath;
  std::string FHelpFile;
  TGeneralOptions FOptions;
  TEventLog FLog;
  TIniCtrl FIniCtrl;
  TDataTypeCatalogue FDataTypes;
  TRecieverList FRecieverList;
  TManualParams FParams;
  TConfigTree FTreeSet;

  bool FStarting = false;
  std::vector<std::string> FStartProblems;

  int FEditHours = 0;
  int FEditLine = 0;
  int FBaseFileTypes = 0;
};
