#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/ConfigEditor.h"
#include "app/ConfigTree.h"
#include "config/GeneralOptions.h"
#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "data/AutoVak.h"
#include "data/DataFileWriter.h"
#include "data/DataTypeCatalogue.h"
#include "data/ManualParams.h"
#include "log/EventLog.h"
#include "platform/Dispatcher.h"
#include "platform/Messages.h"
#include "transfer/Transfer.h"

// The main window's logic without its widgets: it owns every component and all
// run-time state, and runs start-up and shut-down in their fixed order. The Qt
// window shows its models and forwards the operator's actions to it.
class TZelvarForm {
 public:
  TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder);

  // Start-up: data type catalogue, receivers and their staging folders, general
  // options, manual parameters, log, start line, configuration tree, the modem
  // check, the data server, the automatic start of transfer.
  void FormCreate();

  // Loads the window position into the options.
  void FormShow();

  // May the window close? Asks the operator unless askOperator is false (a
  // shut-down signal closes without the question, also while the modem
  // dials; the operator's close is refused then). Raises when the edited
  // configuration the operator chose to apply cannot be saved.
  bool FormCloseQuery(bool askOperator = true);

  // Shut-down: stops the timer and the queueing, saves the window position and
  // the options, frees the receivers, lets the dial and the delivery under way
  // end within their grace (then hangs up or aborts), hangs up, leaves the
  // data server, writes Log.txt. Ends within seconds whatever the modem or
  // the servers do.
  void FormClose();
  // Called first thing in FormClose: the close has begun.
  std::function<void()> OnClosing;

  // The option "Установить связь с ЯРМ" changed: connect or disconnect.
  void ChkYRMConChange();

  // The transfer switch pressed; down is its state after the press.
  void SButSendClick(bool down) { FTransfer.SButSendClick(down); }

  // A new dial-up phonebook entry, when there is a modem to dial with. A
  // created entry is logged; an entry the platform refused is shown and logged.
  void SButNewConnectClick();

  // Stages the data files of receiver N from the data server's replies.
  void BuildDataFile(int n);

  void InitPaths();

  // Runs an operator's action; a failure that escapes it is shown with its
  // text and the program goes on.
  void RunHandler(const std::function<void()>& handler);

  // The manual parameter buttons and keys; each change is saved at once.
  void SButHndSetClick() { FParams.SButHndSetClick(FIniCtrl); }
  void SButHndAddClick() { FParams.SButHndAddClick(FIniCtrl); }
  void SButHndDelClick() { FParams.SButHndDelClick(FIniCtrl); }

  // The configuration button toggled (down = configuration mode). Leaving asks
  // whether to apply: Yes applies and saves, No reloads "Zelvar.ini", Cancel
  // stays in configuration mode with the edits kept.
  void SButConfClick(bool down);
  bool ConfigMode() const { return FEditor.ConfigMode(); }

  // Receiver n's delivery state, and the panel's line on it.
  EDeliveryState RecieverState(int n) const;
  std::string RecieverStateLine(int n);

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
  TTransfer& Transfer() { return FTransfer; }
  TAutoVak& AutoVak1() { return FAutoVak; }
  bool ServerConnected() const { return FServerConnected; }
  TConfigEditor& Editor() { return FEditor; }

  // Appends one composed line to the event log; callable from both threads.
  void WriteLog(const std::string& line) { FLog.WriteLog(line); }

 private:
  // A settings problem worked around: an error line of the log. During the
  // start the lines wait until the log is loaded and the start line written.
  void ReportConfigProblem(const std::string& text);
  // The edited tree into the receiver list and "Zelvar.ini".
  void ApplyConfiguration();
  // The edits dropped: the receivers read again from "Zelvar.ini".
  void ReloadConfiguration();
  // Runs a settings save of the close; its failure is shown and logged.
  template <typename TSave>
  void SaveAtClose(TSave save);
  void ConnectServer();
  void LogServer(const char* prefix, const char* text);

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
  std::string FDialProblem;  // set while the members are built, logged at the start
  TAutoVak FAutoVak;
  bool FServerConnected = false;
  TDataFileWriter FDataWriter;
  TTransfer FTransfer;
  TConfigEditor FEditor;

  bool FStarting = false;
  std::vector<std::string> FStartProblems;
};
