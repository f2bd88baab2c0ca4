#include "app/ZelvarForm.h"

#include "platform/FileSystem.h"

namespace {
// The built-in data file formats: the text file and the binary СДКУ file.
constexpr int kBuiltInFileTypes = 2;
}  // namespace

TZelvarForm::TZelvarForm(TDispatcher& dispatcher, TMessages& messages, std::string programFolder)
    : FDispatcher(dispatcher),
      FMessages(messages),
      FProgramFolder(std::move(programFolder)),
      FLog(dispatcher, [this] { return FLogLimit; }) {}

void TZelvarForm::FormCreate() {
  FEditHours = 1;
  FEditLine = 1;
  FBaseFileTypes = kBuiltInFileTypes;
  InitPaths();
  FLog.LoadFromFile(FAppPath + "Log.txt");
  WriteLog(LogLine(kLogRun, " Начало работы."));
}

bool TZelvarForm::FormCloseQuery(bool askOperator) {
  if (!askOperator) return true;
  return FMessages.Ask("Завершить работу программы?", "Подтверждение", TMsgIcon::Question,
                       TMsgButtons::YesNo, TMsgAnswer::Yes) == TMsgAnswer::Yes;
}

void TZelvarForm::FormClose() {
  WriteLog(LogLine(kLogRun, " Завершение работы."));
  FLog.SaveToFile(FAppPath + "Log.txt");
}

void TZelvarForm::InitPaths() {
  FAppPath = WithTrailingSlash(FProgramFolder);
  FHelpFile = FileExists(FAppPath + "VrsZel.hlp") ? FAppPath + "VrsZel.hlp" : std::string();
}
