#include "app/ConfigEditor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "data/DataTypeCatalogue.h"
#include "data/GetField.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TrimBlanks.h"

using namespace TreeLayout;

namespace {

constexpr const char* kRootText = "Передача данных";
constexpr const char* kCountText = "Количество получателей";
constexpr const char* kRecieverWord = "Получатель";
constexpr int kAllParamsItem = 11;

const std::array<std::string, 21> kCaptions{"Количество получателей",
                                            "Файл получателя",
                                            "Источник",
                                            "Интервал передачи(чч:мм:сс)",
                                            "Имя соединения",
                                            "Пересылать",
                                            "Тип данных",
                                            "Тип файла данных",
                                            "Раздел",
                                            "Запись №",
                                            "Параметр",
                                            "Пользователь",
                                            "Пароль",
                                            "Сервер",
                                            "Использовать FTP",
                                            "Тип параметров",
                                            "Пассивный режим",
                                            "Временное имя файла",
                                            "Защищённое соединение (TLS)",
                                            "Файл сертификата ЦС",
                                            "Отпечаток сертификата (SHA-256)"};

// Blank-separated word k (from 0) of the text.
std::string Word(const std::string& text, int k) {
  std::size_t pos = 0;
  for (int i = 0;; ++i) {
    pos = text.find_first_not_of(' ', pos);
    if (pos == std::string::npos) return {};
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (i == k) return text.substr(pos, end - pos);
    pos = end;
  }
}

// The value node under caption child i of a node.
std::string& ValueOf(TTreeNode& node, int i) { return node.Child(i)->Children[0]->Text; }

// Every text below a and b exchanged position by position; the captions are
// the same on both sides, so only the values change.
void SwapTexts(TTreeNode& a, TTreeNode& b) {
  for (int i = 0; i < a.Count() && i < b.Count(); ++i) {
    std::swap(a.Child(i)->Text, b.Child(i)->Text);
    SwapTexts(*a.Child(i), *b.Child(i));
  }
}

std::optional<double> NumberOf(const std::string& text) {
  try {
    return StrToFloat(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// A flag value read as a number, non-zero = on.
bool FlagOf(const std::string& text) {
  const auto value = NumberOf(text);
  return value && std::nearbyint(*value) != 0;
}

bool IsInside(const TTreeNode* node, const TTreeNode* ancestor) {
  for (; node; node = node->Parent) {
    if (node == ancestor) return true;
  }
  return false;
}

}  // namespace

TConfigEditor::TConfigEditor(TConfigTree& tree, TGeneralOptions& options,
                             const TDataTypeCatalogue& types, TMessages& messages)
    : FTree(tree), FOptions(options), FTypes(types), FMessages(messages) {}

bool TConfigEditor::IsCaptionNode(const std::string& text) {
  return std::find(kCaptions.begin(), kCaptions.end(), text) != kCaptions.end();
}

bool TConfigEditor::CanEditNode(const std::string& text) {
  if (IsCaptionNode(text)) return false;
  for (const char* group : {kRootText, "Данные", "FTP настройки", "Ручной ввод параметров"}) {
    if (text == group) return false;
  }
  return Word(text, 1) != kRecieverWord;
}

bool TConfigEditor::IsTypeList(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789;") == std::string::npos;
}

int TConfigEditor::NodeReciever(const TTreeNode* node) {
  for (; node; node = node->Parent) {
    if (Word(node->Text, 1) == kRecieverWord) return IntegerOf(Word(node->Text, 0)).value_or(0);
  }
  return 0;
}

int TConfigEditor::RecieverNodeCount() const {
  return FTree.Root() ? FTree.Root()->Count() - 1 : 0;
}

void TConfigEditor::Rebuild(const TRecieverList& list) {
  FSelected = nullptr;
  FTree.BuildConfigTree(list);
  FTree.Root()->Expanded = true;
  if (TTreeNode* first = FTree.RecieverNode(1)) TreeSetChanging(first);
}

void TConfigEditor::SetConfigMode(bool on) {
  FConfigMode = on;
  SetPanelEditMode(on);
  ReadOnly = !on;
  FPanel.SButRecieverEnabled = on && Word(FPanel.SButRecieverCaption, 1) == kRecieverWord;
}

void TConfigEditor::EnablePopItems() {
  const TTreeNode* node = FSelected;
  PopItemsEnabled = node && node->Parent && node->Text != kCountText && node->Text != kRootText &&
                    node->Parent->Text != kCountText;
}

void TConfigEditor::TreeSetChanging(TTreeNode* node) {
  PopItemsEnabled = false;
  ReadOnly = true;
  FSelected = node;
  if (!node) return;
  if (const int n = NodeReciever(node); n != 0) ShowReciever(n);
  if (node->Text == "Данные" || node->Text == "FTP настройки") node->Expanded = true;
  if (FConfigMode && node->Parent) {
    EnablePopItems();
    ReadOnly = !IsCaptionNode(node->Parent->Text);
  }
}

bool TConfigEditor::TreeSetEditing(const TTreeNode* node) const {
  return FConfigMode && !ReadOnly && node && CanEditNode(node->Text);
}

std::string TConfigEditor::CorrectedValue(const std::string& caption,
                                          const std::string& text) const {
  // A number as the operator may type it: absolute value, rounded half to even.
  const auto number = [&text](int fallback) {
    const auto value = NumberOf(text);
    if (!value) return fallback;
    // Beyond any count or index: the caps below turn it into their replacement.
    const double magnitude = std::min(std::fabs(*value), 1e9);
    return static_cast<int>(RoundHalfEven(magnitude));
  };
  const auto capped = [&number](int fallback, int highest, int replacement) {
    const int value = number(fallback);
    return std::to_string(value > highest ? replacement : value);
  };
  if (caption == kCountText) return std::to_string(std::min(number(1), kMaxListCount));
  if (caption == "Тип данных") {
    std::string list = text;
    if (list.starts_with(";")) list.erase(0, 1);
    if (list.ends_with(";")) list.pop_back();
    return IsTypeList(list) ? list : "0";
  }
  // Sections run from 0 to 5; anything above is no section at all.
  if (caption == "Раздел") return capped(0, 5, 0);
  if (caption == "Тип параметров") return capped(0, 4, 0);
  if (caption == "Запись №") return std::to_string(number(0));
  if (caption == "Параметр") return capped(0, 10, -1);
  if (caption == "Тип файла данных") return capped(0, FTypes.FileTypes().HighestFileType, 0);
  if (caption == "Пересылать" || caption == "Пассивный режим" || caption == "Временное имя файла" ||
      caption == "Защищённое соединение (TLS)") {
    return capped(0, 1, 0);
  }
  if (caption == "Интервал передачи(чч:мм:сс)") {
    return ParseTimeText(text) ? text : "01:00:00";
  }
  return text;
}

void TConfigEditor::TreeSetEdited(TTreeNode* node, const std::string& text) {
  if (!node || !node->Parent) return;
  const std::string caption = node->Parent->Text;
  node->Text = CorrectedValue(caption, std::string(TrimBlanks(text)));
  if (caption == kCountText) {
    SetTreeRecieverCount(IntegerOf(node->Text).value_or(1));
    return;
  }
  // The panel follows an edit of the receiver it shows, or its store button
  // would write the old value back over the operator's edit.
  const int n = NodeReciever(node);
  if (n != 0 && Word(FPanel.SButRecieverCaption, 0) == std::to_string(n)) ShowReciever(n);
}

void TConfigEditor::SetTreeRecieverCount(int count) {
  TTreeNode& root = *FTree.Root();
  const int before = RecieverNodeCount();
  while (RecieverNodeCount() > count) {
    DropSelectionInside(root.Children.back().get());
    root.Children.pop_back();
  }
  if (count > before) AddRecieverNodes(before, count);
  ValueOf(root, 0) = std::to_string(count);
  ShowReciever(count > 0 ? 1 : 0);
}

void TConfigEditor::AddRecieverNodes(int from, int to) {
  TRecieverRec fresh;
  fresh.Transfer.Interval = std::chrono::hours(1);
  for (int n = from + 1; n <= to; ++n) FTree.AddRecieverNode(n, fresh);
}

void TConfigEditor::DropSelectionInside(const TTreeNode* node) {
  if (IsInside(FSelected, node)) {
    FSelected = nullptr;
    PopItemsEnabled = false;
  }
}

void TConfigEditor::SetEditInterval(int hours, int minutes, TIntervalPart changed, int seconds) {
  // The interval is never 00:00:00.
  if (hours == 0 && minutes == 0 && seconds == 0) {
    (changed == TIntervalPart::Hours ? hours : minutes) = 1;
  }
  if (hours < 0 || hours > 23) return;
  FPanel.FEditHours = hours;
  if (minutes < 0 || minutes > 59) return;
  FPanel.FEditMinutes = minutes;
  if (seconds < 0 || seconds > 59) return;
  FPanel.FEditSeconds = seconds;
}

void TConfigEditor::StepInterval(TIntervalPart part, int delta) {
  const TRecieverPanel& p = FPanel;
  SetEditInterval(p.FEditHours + (part == TIntervalPart::Hours ? delta : 0),
                  p.FEditMinutes + (part == TIntervalPart::Minutes ? delta : 0), part,
                  p.FEditSeconds + (part == TIntervalPart::Seconds ? delta : 0));
}

void TConfigEditor::SetEditLine(int line) {
  if (line >= 1 && line <= 99) FPanel.FEditLine = line;
}

void TConfigEditor::SetEditPage(int page) {
  if (page >= -1 && page <= 99) FPanel.FEditPage = page;
}

void TConfigEditor::ShowReciever(int n) {
  TTreeNode* node = n != 0 ? FTree.RecieverNode(n) : nullptr;
  if (!node) {
    ShowNoReciever();
    return;
  }
  TRecieverPanel& p = FPanel;
  if (FConfigMode) p.SButRecieverEnabled = true;
  p.SButRecieverCaption = std::to_string(n) + " Получатель (установить)";
  p.CheckSend = FlagOf(ValueOf(*node, kSend));
  p.EdEntry = ValueOf(*node, kEntry);
  p.EdFileReciever = ValueOf(*node, kFile);
  p.EdFileSource = ValueOf(*node, kSource);
  const long long interval =
      ParseTimeText(ValueOf(*node, kInterval)).value_or(std::chrono::hours(1)).count();
  SetEditInterval(static_cast<int>(interval / 3600), static_cast<int>(interval / 60 % 60),
                  TIntervalPart::Hours, static_cast<int>(interval % 60));
  ShowDataSettings(*node->Child(kData));
  ShowFTPSettings(*node->Child(kFTP));
  p.CheckHnd = FlagOf(ValueOf(*node->Child(kHnd), 0));
}

void TConfigEditor::ShowNoReciever() {
  TRecieverPanel& p = FPanel;
  if (FConfigMode) p.SButRecieverEnabled = false;
  p.SButRecieverCaption = "Получатель (установить)";
  p.CheckSend = false;
  p.EdEntry.clear();
  p.EdFileReciever.clear();
  p.EdFileSource.clear();
  SetEditInterval(1, 0, TIntervalPart::Hours, 0);
  SetEditLine(1);
  SetEditPage(0);
  p.CBoxTypeData = p.CBoxRD = p.CBoxParam = p.CBoxTypeFile = p.CBoxTypeParam = -1;
  p.CheckFTP = false;
  p.EdFTPHost.clear();
  p.EdFTPUser.clear();
  p.EdFTPPswd.clear();
  p.CheckFTPPassive = false;  // as a new receiver has them
  p.CheckFTPTempName = true;
  p.CheckFTPTls = false;
  p.EdFTPCAFile.clear();
  p.EdFTPFingerprint.clear();
  p.CheckHnd = false;
}

void TConfigEditor::ShowDataSettings(TTreeNode& data) {
  TRecieverPanel& p = FPanel;
  const std::string type = ValueOf(data, kDataType);
  std::vector<std::string>& typeItems = FOptions.CBoxTypeData;
  if (type == "0") {
    p.CBoxTypeData = 0;
    SetEditLine(1);
  } else if (!GetField(type, 1, ";").empty()) {
    auto item = std::find(typeItems.begin() + 2, typeItems.end(), type);
    if (item == typeItems.end()) item = typeItems.insert(typeItems.end(), type);
    p.CBoxTypeData = static_cast<int>(item - typeItems.begin());
    SetEditLine(1);
  } else {
    p.CBoxTypeData = 1;
    SetEditLine(IntegerOf(type).value_or(1));
  }
  const auto item = [](const std::string& text, int fallback, std::size_t items) {
    const int index = IntegerOf(text).value_or(fallback);
    return index >= 0 && static_cast<std::size_t>(index) < items ? index : -1;
  };
  p.CBoxRD = item(ValueOf(data, kRazdel), 0, kRazdelItems.size());
  SetEditPage(IntegerOf(ValueOf(data, kPage)).value_or(1));
  const int param = IntegerOf(ValueOf(data, kParam)).value_or(0);
  p.CBoxParam = param == -1 ? kAllParamsItem : item(std::to_string(param), 0, kParamItems.size());
  p.CBoxTypeFile = item(ValueOf(data, kFileType), 0, FTypes.CBoxTypeFile.size());
  p.CBoxTypeParam = item(ValueOf(data, kParamType), 0, kParamTypeItems.size());
}

void TConfigEditor::ShowFTPSettings(TTreeNode& ftp) {
  TRecieverPanel& p = FPanel;
  p.CheckFTP = FlagOf(ValueOf(ftp, kFTPEnabled));
  p.EdFTPHost = ValueOf(ftp, kHost);
  p.EdFTPUser = ValueOf(ftp, kUser);
  p.EdFTPPswd = ValueOf(ftp, kPswd);
  p.CheckFTPPassive = FlagOf(ValueOf(ftp, kPassive));
  p.CheckFTPTempName = FlagOf(ValueOf(ftp, kTempName));
  p.CheckFTPTls = IntegerOf(ValueOf(ftp, kSecurity)) == 1;
  p.EdFTPCAFile = ValueOf(ftp, kCAFile);
  p.EdFTPFingerprint = ValueOf(ftp, kFingerprint);
}

void TConfigEditor::StoreReciever(int n) {
  TTreeNode* node = FTree.RecieverNode(n);
  if (!node) return;
  const TRecieverPanel& p = FPanel;
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  ValueOf(*node, kSend) = flag(p.CheckSend);
  ValueOf(*node, kInterval) =
      LedText(p.FEditHours) + ":" + LedText(p.FEditMinutes) + ":" + LedText(p.FEditSeconds);
  ValueOf(*node, kEntry) = p.EdEntry;
  ValueOf(*node, kFile) = p.EdFileReciever;
  ValueOf(*node, kSource) = p.EdFileSource;

  TTreeNode& data = *node->Child(kData);
  const std::vector<std::string>& typeItems = FOptions.CBoxTypeData;
  std::string type;
  if (p.CBoxTypeData == 0) {
    type = "0";
  } else if (p.CBoxTypeData == 1) {
    type = std::to_string(p.FEditLine);
  } else if (p.CBoxTypeData > 1 && p.CBoxTypeData < static_cast<int>(typeItems.size())) {
    type = typeItems[static_cast<std::size_t>(p.CBoxTypeData)];
  }
  ValueOf(data, kDataType) = std::move(type);
  // A list showing nothing stands for a stored value it has no item for:
  // that value stays.
  const auto chosen = [&data](int field, int index) {
    if (index >= 0) ValueOf(data, field) = std::to_string(index);
  };
  chosen(kRazdel, p.CBoxRD);
  ValueOf(data, kPage) = LedText(p.FEditPage);
  if (p.CBoxParam == kAllParamsItem) {
    ValueOf(data, kParam) = "-1";
  } else {
    chosen(kParam, p.CBoxParam);
  }
  chosen(kFileType, p.CBoxTypeFile);
  chosen(kParamType, p.CBoxTypeParam);

  TTreeNode& ftp = *node->Child(kFTP);
  ValueOf(ftp, kFTPEnabled) = flag(p.CheckFTP);
  ValueOf(ftp, kHost) = p.EdFTPHost;
  ValueOf(ftp, kUser) = p.EdFTPUser;
  ValueOf(ftp, kPswd) = p.EdFTPPswd;
  ValueOf(ftp, kPassive) = flag(p.CheckFTPPassive);
  ValueOf(ftp, kTempName) = flag(p.CheckFTPTempName);
  // Only a change of the box replaces a mode stored beyond the known ones.
  if (p.CheckFTPTls != (IntegerOf(ValueOf(ftp, kSecurity)) == 1)) {
    ValueOf(ftp, kSecurity) = flag(p.CheckFTPTls);
  }
  ValueOf(ftp, kCAFile) = p.EdFTPCAFile;
  ValueOf(ftp, kFingerprint) = p.EdFTPFingerprint;
  ValueOf(*node->Child(kHnd), 0) = flag(p.CheckHnd);
}

void TConfigEditor::SButRecieverClick() {
  const int n = IntegerOf(Word(FPanel.SButRecieverCaption, 0)).value_or(1);
  const TMsgAnswer answer =
      FMessages.Ask("Изменить настройки " + std::to_string(n) + " Получателя?", "Подтверждение",
                    TMsgIcon::Warning, TMsgButtons::YesNo, TMsgAnswer::No);
  if (answer == TMsgAnswer::Yes) StoreReciever(n);
}

void TConfigEditor::SButFileSourceClick() {
  const std::optional<std::string> file = FMessages.ChooseFile();
  if (file && FileExists(*file)) FPanel.EdFileSource = *file;
}

bool TConfigEditor::SwapRecievers(int a, int b) {
  TTreeNode* first = FTree.RecieverNode(a);
  TTreeNode* second = FTree.RecieverNode(b);
  if (!first || !second) return false;
  SwapTexts(*first, *second);
  return true;
}

void TConfigEditor::MoveSelected(int delta) {
  const int a = NodeReciever(FSelected);
  if (SwapRecievers(a, a + delta)) {
    TreeSetChanging(FTree.RecieverNode(a + delta));
  } else {
    ShowReciever(a);
  }
}

void TConfigEditor::DeleteReciever(int a) {
  const int count = RecieverNodeCount();
  if (a < 1 || a > count) return;
  for (int k = a; k < count; ++k) SwapRecievers(k, k + 1);
  TTreeNode& root = *FTree.Root();
  DropSelectionInside(root.Children.back().get());
  root.Children.pop_back();
  ValueOf(root, 0) = std::to_string(count - 1);
  if (count - 1 > 0) {
    TreeSetChanging(FTree.RecieverNode(1));
  } else {
    ShowReciever(0);
  }
}
