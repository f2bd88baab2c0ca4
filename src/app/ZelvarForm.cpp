#include "app/ZelvarForm.h"

#include "config/GeneralOptionsIni.h"
#include "platform/FileSystem.h"

TZelvarForm::TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder)
    : FDispatcher(dispatcher),
      FMessages(messages),
      FProgramFolder(std::move(programFolder)),
      FLog(dispatcher, [this] { return FOptions.EdLogFile.load(); }),
      FIniCtrl(WithTrailingSlash(FProgramFolder)) {}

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
  FEditHours = 1;
  FEditLine = 1;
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

  FTreeSet.BuildConfigTree(FRecieverList);
}

void TZelvarForm::FormShow() { LoadWindowPosition(FIniCtrl, FOptions); }

bool TZelvarForm::FormCloseQuery(bool askOperator) {
  if (!askOperator) return true;
  return FMessages.Ask("Завершить работу программы?", "Подтверждение", TMsgIcon::Question,
                       TMsgButtons::YesNo, TMsgAnswer::Yes) == TMsgAnswer::Yes;
}

void TZelvarForm::FormClose() {
  SaveShowingError([this] { SaveWindowPosition(FIniCtrl, FOptions); });
  if (FRecieverList.FRecieverCount > 0) FRecieverList.FreeRecievers();
  SaveShowingError([this] { SaveGeneralOptions(FIniCtrl, FOptions); });
  WriteLog(LogLine(kLogRun, " Завершение работы."));
  FLog.SaveToFile(FAppPath + "Log.txt");
}

void TZelvarForm::InitPaths() {
  FAppPath = WithTrailingSlash(FProgramFolder);
  FHelpFile = FileExists(FAppPath + "VrsZel.hlp") ? FAppPath + "VrsZel.hlp" : std::string();
}
