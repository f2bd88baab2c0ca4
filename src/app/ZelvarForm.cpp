/*
 * Drives the main window's start-up, configuration editing and shut-down over the components it
 * holds as members; the Qt window forwards the operator's actions here. The constructor points the
 * transfer's data-file hook back at BuildDataFile and sends log-file problems to stderr and a
 * message box. FormCreate must run before the other handlers: it loads catalogue, receivers,
 * options and parameters while FStarting holds their problems back, then loads Log.txt, writes the
 * start line and only then the held problems. Configuration mode ends in ApplyConfiguration or
 * ReloadConfiguration, and both re-key the transfer's records and rebuild the editor. FormClose
 * begins the transfer's close first and writes Log.txt last.
 */
#include "app/ZelvarForm.h"

#include <cstdio>
#include <ctime>

#include "app/DeliveryStateLine.h"
#include "app/LeftOverFiles.h"
#include "config/GeneralOptionsIni.h"
#include "net/dialup/DialBackendFactory.h"
#include "net/dialup/RasErrorText.h"
#include "platform/CleanText.h"
#include "platform/FileSystem.h"

namespace {

// The dial-up backend the environment chooses; a choice that cannot be used
// is reported and the ordinary one taken, so the program still starts.
std::shared_ptr<TDialBackend> ChosenDialBackend(std::string& problem) {
  try {
    return CreateDialBackend();
  } catch (const std::exception& error) {
    // The text starts with a space like the other log texts; it waits in FDialProblem until
    // FormCreate has loaded the log.
    problem = std::string(" Модем: ") + error.what();
    return CreateDialBackend("pppd");
  }
}

}  // namespace

// FDialProblem and FOptions are declared before FTransfer and FLog, so both exist when
// ChosenDialBackend writes the problem and when the log's size callback is built.
TZelvarForm::TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder)
    : FDispatcher(dispatcher),
      FMessages(messages),
      FProgramFolder(std::move(programFolder)),
      FLog(dispatcher, [this] { return FOptions.EdLogFile.load(); }),
      FIniCtrl(WithTrailingSlash(FProgramFolder)),
      FAutoVak(dispatcher),
      FTransfer(dispatcher, FLog, FOptions, messages, FRecieverList,
                WithTrailingSlash(FProgramFolder), ChosenDialBackend(FDialProblem)),
      FEditor(FTreeSet, FOptions, FDataTypes, messages) {
  FTransfer.BuildDataFile = [this](int n) { BuildDataFile(n); };
  // The log file itself has failed, so the problem cannot rely on the log: it goes to stderr and
  // to a box.
  FLog.OnFileProblem = [this](const std::string& problem) {
    const std::string text = problem + ". Журнал ведётся только в памяти.";
    std::fprintf(stderr, "zelvar: %s\n", text.c_str());
    FMessages.ShowError(text);
  };
}

// Once FStarting is false, for example in ReloadConfiguration, the problem is logged at once.
void TZelvarForm::ReportConfigProblem(const std::string& text) {
  if (FStarting) {
    FStartProblems.push_back(text);
  } else {
    WriteLog(LogLine(kLogError, text));
  }
}

// The shut-down goes on after a failed save, so Log.txt is still written; the
// failure goes into it too, since the box may close with the window.
template <typename TSave>
void TZelvarForm::SaveAtClose(TSave save) {
  // Only EIniError is caught here; any other exception leaves FormClose and skips the steps after
  // the save.
  try {
    save();
  } catch (const EIniError& error) {
    ReportSystemError(error.what(), error.Reason());
    FMessages.ShowError(CleanText(error.what()));
    WriteLog(LogLine(kLogError, std::string(" ") + error.what()));
  }
}

void TZelvarForm::FormCreate() {
  // Taken before any loading and passed to RemoveLeftOverFiles as the moment of this start.
  const std::time_t started = std::time(nullptr);
  InitPaths();

  FStarting = true;
  const TConfigReport report = [this](const std::string& text) { ReportConfigProblem(text); };
  try {
    // The receivers below take the catalogue's file types, so the catalogue has to be loaded
    // first.
    FDataTypes.LoadDataTypes(FIniCtrl, report);
  } catch (const EIniError& error) {
    // Without the template the program still runs with the built-in types.
    ReportSystemError(error.what(), error.Reason());
    ReportConfigProblem(std::string(" ") + error.what());
  }
  FRecieverList.LoadRecievers(FIniCtrl, FAppPath, FDataTypes.FileTypes(), report);
  // The transfer's kept records follow the list just loaded.
  FTransfer.KeepRecordsOfRecievers();
  LoadGeneralOptions(FIniCtrl, FOptions, report);
  FParams.LoadParams(FIniCtrl, report);
  FParams.ShowSelectedParam();
  FStarting = false;
  // Runs after FStarting is reset, so it is not inside the window that holds problems back.
  const int leftOver = RemoveLeftOverFiles(FAppPath, FRecieverList.Count(), started);

  // Loaded only after LoadGeneralOptions, because the log's size limit is read from
  // FOptions.EdLogFile.
  FLog.LoadFromFile(FAppPath + "Log.txt");
  WriteLog(LogLine(kLogRun, " Начало работы."));
  // The held problems come after the start line, so they fall under this run in Log.txt.
  for (const std::string& text : FStartProblems) WriteLog(LogLine(kLogError, text));
  FStartProblems.clear();
  if (leftOver > 0) {
    WriteLog(LogLine(
        kLogInfo, " Удалены временные файлы прерванной записи: " + std::to_string(leftOver) + "."));
  }

  if (!FDialProblem.empty()) WriteLog(LogLine(kLogError, FDialProblem));

  FEditor.SetPanelEditMode(false);
  FEditor.Rebuild(FRecieverList);

  if (!FTransfer.DetectModem()) {
    WriteLog(LogLine(kLogError, " Нет модема. Передача по модему невозможна."));
  }

  FServerConnected = false;
  // The server is tried only with the option on; a failure only clears FServerConnected.
  if (FOptions.ChkYRMCon) ConnectServer();

  // The automatic transfer starts last, once receivers, modem and server state are known.
  if (FOptions.ChkComAutoConnect) FTransfer.AutoStart();
}

void TZelvarForm::LogServer(const char* prefix, const char* text) {
  // Every server line is gated by ChkLogServer, so connect and disconnect lines vanish with it
  // off.
  if (FOptions.ChkLogServer) WriteLog(LogLine(prefix, text));
}

void TZelvarForm::ConnectServer() {
  try {
    FAutoVak.Connect();
    FServerConnected = true;
    LogServer(kLogInfo, " Сервер подключен.");
  } catch (const std::exception&) {
    FServerConnected = false;
    LogServer(kLogError, " Сервер не подключен.");
  }
}

void TZelvarForm::ChkYRMConChange() {
  if (FOptions.ChkYRMCon) {
    ConnectServer();
  } else if (FServerConnected) {
    // The line is logged before Disconnect and only when a connection was made.
    LogServer(kLogInfo, " Сервер отключен.");
    FAutoVak.Disconnect();
    FServerConnected = false;
  }
}

void TZelvarForm::BuildDataFile(int n) {
  TRecieverSlot& slot = FRecieverList.Slot(n);
  const TRecieverRec* rec = slot.Rec.get();
  // A slot without a receiver record builds nothing.
  if (rec == nullptr) return;
  const TDataFileContext context{
      FAppPath,
      n,
      *rec,
      slot.SNV,
      slot.FileSeq,
      FParams.Lines,
      FDataTypes.FFileTypeDefs,
      FDataTypes.FBaseFileTypes,
      FOptions.FSDKUSystem,
      FOptions.FSDKUObject,
      FTransfer.StagingLock(),
      FServerConnected,
      [this](const std::string& command) { return FAutoVak.RequestData(command); },
      [this](const std::string& text) { WriteLog(LogLine(kLogError, text)); },
      {}};
  try {
    FDataWriter.BuildDataFile(context);
  } catch (const EAutoVakError& error) {
    // The failure box shows the moment; the log keeps when and how often the
    // station went without its data server.
    if (FOptions.ChkLogServer) {
      // The log line depends on ChkLogServer, but the rethrow does not, so the caller still sees
      // the failure.
      WriteLog(LogLine(kLogError, std::string(" Ошибка сервера: ") + error.what()));
    }
    throw;
  }
}

void TZelvarForm::FormShow() { LoadWindowPosition(FIniCtrl, FOptions); }

bool TZelvarForm::FormCloseQuery(bool askOperator) {
  // A shut-down signal always closes: the close lets a dial under way end
  // within its grace, then hangs it up.
  if (!askOperator) return true;
  // The operator's close would cut a dial off; it may be tried again once the
  // dial has ended.
  if (FTransfer.Dialing()) return false;
  // Any answer other than Yes keeps the window open.
  if (FMessages.Ask("Завершить работу программы?", "Подтверждение", TMsgIcon::Question,
                    TMsgButtons::YesNo, TMsgAnswer::Yes) != TMsgAnswer::Yes) {
    return false;
  }
  if (FEditor.ConfigMode()) {
    if (FMessages.Ask("Применить новую конфигурацию?", "Подтверждение", TMsgIcon::Warning,
                      TMsgButtons::YesNo, TMsgAnswer::No) == TMsgAnswer::Yes) {
      // ApplyConfiguration may throw on a failed save, so the close stops here and the window
      // stays.
      ApplyConfiguration();
    } else {
      ReloadConfiguration();
    }
  }
  return true;
}

void TZelvarForm::SButNewConnectClick() {
  if (!FTransfer.ModemPresent()) return;
  std::string name;
  const int error = FTransfer.CreateDialEntry(name);
  // The operator's cancel is neither logged nor shown.
  if (error == ERROR_CANCELLED) return;
  // The entry name goes through CleanText before it is logged or shown.
  name = CleanText(name);
  if (error == 0) {
    WriteLog(LogLine(kLogInfo, " Создано соединение \"" + name + "\"."));
    return;
  }
  const std::string text = "Соединение \"" + name + "\" не создано: " + RasErrorText(error);
  WriteLog(LogLine(kLogError, " " + text));
  FMessages.ShowError(text);
}

void TZelvarForm::SButConfClick(bool down) {
  FEditor.PopItemsEnabled = false;
  // The configuration mode changes only after any dial under way has ended; the popup items stay
  // disabled meanwhile.
  FDispatcher.WaitWhile([this] { return FTransfer.Dialing(); });
  FEditor.SetConfigMode(down);
  if (down) {
    FEditor.PopupAttached = true;
    FEditor.EnablePopItems();
    return;
  }
  FEditor.PopupAttached = false;
  // No is the default; No and any answer other than Yes or Cancel drop the edits.
  switch (FMessages.Ask("Применить новую конфигурацию?", "Подтверждение", TMsgIcon::Warning,
                        TMsgButtons::YesNoCancel, TMsgAnswer::No)) {
    case TMsgAnswer::Yes:
      ApplyConfiguration();
      break;
    case TMsgAnswer::Cancel:
      // Cancel puts back the popup, the mode and its items, so the edits stay open.
      FEditor.PopupAttached = true;
      FEditor.SetConfigMode(true);
      FEditor.EnablePopItems();
      break;
    default:
      ReloadConfiguration();
      break;
  }
}

// A failed save goes on to the caller's handler: the change is neither logged
// nor shown as made, and a close waits for the operator.
void TZelvarForm::ApplyConfiguration() {
  ApplyConfigTree(FTreeSet, FRecieverList, FAppPath);
  // If the save throws, the log line and the rebuild below are skipped.
  FRecieverList.SaveRecievers(FIniCtrl);
  FTransfer.KeepRecordsOfRecievers();
  WriteLog(LogLine(kLogInfo, " Изменение конфигурации."));
  FEditor.Rebuild(FRecieverList);
}

void TZelvarForm::ReloadConfiguration() {
  // The old records are freed before the new load.
  FRecieverList.FreeRecievers();
  const TConfigReport report = [this](const std::string& text) { ReportConfigProblem(text); };
  FRecieverList.LoadRecievers(FIniCtrl, FAppPath, FDataTypes.FileTypes(), report);
  FTransfer.KeepRecordsOfRecievers();
  FEditor.Rebuild(FRecieverList);
}

void TZelvarForm::FormClose() {
  // Runs before the close starts, ahead of every save.
  if (OnClosing) OnClosing();
  // Nothing more is queued or dialled from here on, whatever the saves do.
  FTransfer.BeginClose();
  SaveAtClose([this] { SaveWindowPosition(FIniCtrl, FOptions); });
  // Frees the receivers after the window position save and before the options save.
  if (FRecieverList.Count() > 0) FRecieverList.FreeRecievers();
  SaveAtClose([this] { SaveGeneralOptions(FIniCtrl, FOptions); });
  // The staged data is flushed only after the transfer has stopped.
  FTransfer.StopForClose();
  FDataWriter.FlushStaged(FAppPath);
  // Hangs up only when a modem was found.
  if (FTransfer.ModemPresent()) FTransfer.HangUpForClose();
  if (FServerConnected) {
    LogServer(kLogInfo, " Сервер отключен.");
    FAutoVak.Disconnect();
  }
  // The end line is written before Log.txt is saved, so it is the file's last line.
  WriteLog(LogLine(kLogRun, " Завершение работы."));
  FLog.SaveToFile(FAppPath + "Log.txt");
}

void TZelvarForm::RunHandler(const std::function<void()>& handler) {
  RunShowingFailure(FMessages, handler);
}

void TZelvarForm::InitPaths() {
  FAppPath = WithTrailingSlash(FProgramFolder);
  // FHelpFile stays empty when VrsZel.hlp is absent.
  FHelpFile = FileExists(FAppPath + "VrsZel.hlp") ? FAppPath + "VrsZel.hlp" : std::string();
}

EDeliveryState TZelvarForm::RecieverState(int n) const {
  return StateOf(FTransfer.DeliveryRecord(n));
}

std::string TZelvarForm::RecieverStateLine(int n) {
  std::optional<std::time_t> nextDue;
  const TRecieverRec* rec = FRecieverList.Reciever(n);
  if (FTransfer.TimerEnabled() && rec != nullptr && rec->SendEnabled &&
      !rec->Transfer.FileName.empty()) {
    // Set only while the timer runs and the receiver sends to a file name; e.g. Countdown 30 gives
    // the current time plus 30.
    nextDue = std::time(nullptr) + FRecieverList.Slot(n).Countdown;
  }
  return DeliveryStateLine(FTransfer.DeliveryRecord(n), FTransfer.RetryIn(n), nextDue);
}
