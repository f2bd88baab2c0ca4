#include "app/ZelvarForm.h"

#include "config/GeneralOptionsIni.h"
#include "platform/FileSystem.h"

TZelvarForm::TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder)
    : FDispatcher(dispatcher),
      FMessages(messages),
      FProgramFolder(std::move(programFolder)),
      FLog(dispatcher, [this] { return FOptions.EdLogFile.load(); }),
      FIniCtrl(WithTrailingSlash(FProgramFolder)),
      FEditor(FTreeSet, FOptions, FDataTypes, messages) {}

void TZelvarForm::ReportConfigProblem(const std::string& text) {
  if (FStarting) {
    FStartProblems.push_back(text);
  } else {
    WriteLog(LogLine(kLogError, text));
  }
}

template <typename TSave>
void TZelvarForm::SaveShowingError(TSave save) {
  try {
    save();
  } catch (const EIniError& error) {
    FMessages.ShowError(error.what());
  }
}

void TZelvarForm::FormCreate() {
  FBaseFileTypes = FDataTypes.FBaseFileTypes;
  InitPaths();

  FStarting = true;
  const TConfigReport report = [this](const std::string& text) { ReportConfigProblem(text); };
  try {
    FDataTypes.LoadDataTypes(FIniCtrl, report);
  } catch (const EIniError& error) {
    // Without the template the program still runs with the built-in types.
    ReportConfigProblem(std::string(" ") + error.what());
  }
  FRecieverList.LoadRecievers(FIniCtrl, FAppPath, FDataTypes.FileTypes(), report);
  LoadGeneralOptions(FIniCtrl, FOptions, report);
  FParams.LoadParams(FIniCtrl, report);
  FParams.ShowSelectedParam();
  FStarting = false;

  FLog.LoadFromFile(FAppPath + "Log.txt");
  WriteLog(LogLine(kLogRun, " Начало работы."));
  for (const std::string& text : FStartProblems) WriteLog(LogLine(kLogError, text));
  FStartProblems.clear();

  FEditor.SetPanelEditMode(false);
  FEditor.Rebuild(FRecieverList);
}

void TZelvarForm::FormShow() { LoadWindowPosition(FIniCtrl, FOptions); }

bool TZelvarForm::FormCloseQuery(bool askOperator) {
  if (!askOperator) return true;
  if (FMessages.Ask("Завершить работу программы?", "Подтверждение", TMsgIcon::Question,
                    TMsgButtons::YesNo, TMsgAnswer::Yes) != TMsgAnswer::Yes) {
    return false;
  }
  if (FEditor.FConfigMode) {
    if (FMessages.Ask("Применить новую конфигурацию?", "Подтверждение", TMsgIcon::Warning,
                      TMsgButtons::YesNo, TMsgAnswer::No) == TMsgAnswer::Yes) {
      ApplyConfiguration();
    } else {
      ReloadConfiguration();
    }
  }
  return true;
}

void TZelvarForm::SButConfClick(bool down) {
  FEditor.PopItemsEnabled = false;
  FEditor.SetConfigMode(down);
  if (down) {
    FEditor.PopupAttached = true;
    FEditor.EnablePopItems();
    return;
  }
  FEditor.PopupAttached = false;
  switch (FMessages.Ask("Применить новую конфигурацию?", "Подтверждение", TMsgIcon::Warning,
                        TMsgButtons::YesNoCancel, TMsgAnswer::No)) {
    case TMsgAnswer::Yes:
      ApplyConfiguration();
      break;
    case TMsgAnswer::Cancel:
      FEditor.PopupAttached = true;
      FEditor.SetConfigMode(true);
      FEditor.EnablePopItems();
      break;
    default:
      ReloadConfiguration();
      break;
  }
}

void TZelvarForm::ApplyConfiguration() {
  ApplyConfigTree(FTreeSet, FRecieverList, FAppPath);
  SaveShowingError([this] { FRecieverList.SaveRecievers(FIniCtrl); });
  WriteLog(LogLine(kLogInfo, " Изменение конфигурации."));
  FEditor.Rebuild(FRecieverList);
}

void TZelvarForm::ReloadConfiguration() {
  FRecieverList.FreeRecievers();
  const TConfigReport report = [this](const std::string& text) { ReportConfigProblem(text); };
  FRecieverList.LoadRecievers(FIniCtrl, FAppPath, FDataTypes.FileTypes(), report);
  FEditor.Rebuild(FRecieverList);
}

void TZelvarForm::FormClose() {
  SaveShowingError([this] { SaveWindowPosition(FIniCtrl, FOptions); });
  if (FRecieverList.FRecieverCount > 0) FRecieverList.FreeRecievers();
  SaveShowingError([this] { SaveGeneralOptions(FIniCtrl, FOptions); });
  WriteLog(LogLine(kLogRun, " Завершение работы."));
  FLog.SaveToFile(FAppPath + "Log.txt");
}

void TZelvarForm::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    FMessages.ShowError(error.what());
  }
}

void TZelvarForm::InitPaths() {
  FAppPath = WithTrailingSlash(FProgramFolder);
  FHelpFile = FileExists(FAppPath + "VrsZel.hlp") ? FAppPath + "VrsZel.hlp" : std::string();
}
