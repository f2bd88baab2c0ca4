/*
 * Edits the receiver configuration tree and the panel that shows one receiver's settings. The
 * root's first child is the count caption with its value below it; the remaining children are the
 * receivers, each titled with its number as first word and "Получатель" as second, which
 * NodeReciever finds by walking up through parents. Selecting a node (TreeSetChanging) shows its
 * receiver on the panel, an in-place edit passes through CorrectedValue before it lands in the
 * tree, and a count edit grows or shrinks the receiver nodes. StoreReciever writes the panel back
 * into the tree, after SButRecieverClick has the operator confirm. FSelected must be cleared
 * before any node holding it is removed, which DropSelectionInside does.
 */
#include "app/ConfigEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "config/RecieverSettings.h"
#include "data/DataTypeCatalogue.h"
#include "data/GetField.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TrimBlanks.h"

namespace {

constexpr const char* kRootText = "Передача данных";
constexpr const char* kCountText = "Количество получателей";
constexpr const char* kRecieverWord = "Получатель";
constexpr int kAllParamsItem = 11;

// Blank-separated word k (from 0) of the text.
std::string Word(const std::string& text, int k) {
  // Runs of blanks are skipped and a k past the last word gives empty text; for example, Word("12
  // Получатель (установить)", 1) gives "Получатель".
  std::size_t pos = 0;
  for (int i = 0;; ++i) {
    pos = text.find_first_not_of(' ', pos);
    if (pos == std::string::npos) return {};
    // find gives npos for the last word, so min clamps its end to the text's length.
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (i == k) return text.substr(pos, end - pos);
    pos = end;
  }
}

// The value node of the count.
std::string& CountValue(TTreeNode& root) { return root.Child(0)->Children[0]->Text; }

// Every text below a and b exchanged position by position; the captions are
// the same on both sides, so only the values change.
void SwapTexts(TTreeNode& a, TTreeNode& b) {
  // Recursion stops at the shorter side, so extra children on either node keep their own texts.
  for (int i = 0; i < a.Count() && i < b.Count(); ++i) {
    std::swap(a.Child(i)->Text, b.Child(i)->Text);
    SwapTexts(*a.Child(i), *b.Child(i));
  }
}

// A conversion error becomes an empty optional, so each caller chooses its own fallback.
std::optional<double> NumberOf(const std::string& text) {
  try {
    return StrToFloat(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// A flag value read as a number, non-zero = on.
bool FlagOf(const std::string& text) {
  // The value is rounded to the nearest integer, so 0.4 is off and 0.6 is on; text that is not a
  // number is off.
  const auto value = NumberOf(text);
  return value && std::nearbyint(*value) != 0;
}

// Whether a setting's text means "on" to its check box.
bool CheckedBy(const TRecieverSetting& setting, const std::string& text) {
  // The mode setting is on only for exactly the integer 1, so a stored mode of 2 shows unchecked.
  return setting.Text == TTreeText::Mode ? IntegerOf(text) == 1 : FlagOf(text);
}

// Walks up through Parent from node itself; a null node is inside nothing.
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
  return text == kCountText || IsSettingCaption(text);
}

// Captions, the root and group captions other than the receiver group are fixed, as is any text
// whose second word is the receiver word, that is, a receiver's own title.
bool TConfigEditor::CanEditNode(const std::string& text) {
  if (IsCaptionNode(text) || text == kRootText) return false;
  for (const TSettingGroup group : kTreeGroups) {
    if (group != TSettingGroup::Reciever && text == GroupCaption(group)) return false;
  }
  return Word(text, 1) != kRecieverWord;
}

// Only digits and semicolons, and not empty: "1;2" passes, and so does ";;".
bool TConfigEditor::IsTypeList(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789;") == std::string::npos;
}

// Returns the leading number of the first node at or above node that is titled as a receiver, or 0
// when there is none or the number does not parse.
int TConfigEditor::NodeReciever(const TTreeNode* node) {
  for (; node; node = node->Parent) {
    if (Word(node->Text, 1) == kRecieverWord) return IntegerOf(Word(node->Text, 0)).value_or(0);
  }
  return 0;
}

// Child 0 of the root is the count node, so the rest are receivers; with no root the count is 0.
int TConfigEditor::RecieverNodeCount() const {
  return FTree.Root() ? FTree.Root()->Count() - 1 : 0;
}

// The old selection may point into the replaced tree, so it is cleared before building; receiver
// 1, if there is one, is then selected and shown.
void TConfigEditor::Rebuild(const TRecieverList& list) {
  FSelected = nullptr;
  FTree.BuildConfigTree(list);
  FTree.Root()->Expanded = true;
  if (TTreeNode* first = FTree.RecieverNode(1)) TreeSetChanging(first);
}

// The store button is live only while its caption has the receiver word as its second word, which
// ShowReciever sets and ShowNoReciever does not.
void TConfigEditor::SetConfigMode(bool on) {
  FConfigMode = on;
  SetPanelEditMode(on);
  ReadOnly = !on;
  FPanel.SButRecieverEnabled = on && Word(FPanel.SButRecieverCaption, 1) == kRecieverWord;
}

// Context items need a selected node below the root that is neither the count caption nor its
// value.
void TConfigEditor::EnablePopItems() {
  const TTreeNode* node = FSelected;
  PopItemsEnabled = node && node->Parent && node->Text != kCountText && node->Text != kRootText &&
                    node->Parent->Text != kCountText;
}

// Read-only and the items are reset first, so outside configuration mode, or at the root, the node
// stays read-only with the items off.
void TConfigEditor::TreeSetChanging(TTreeNode* node) {
  PopItemsEnabled = false;
  ReadOnly = true;
  FSelected = node;
  if (!node) return;
  if (const int n = NodeReciever(node); n != 0) ShowReciever(n);
  if (node->Text == "Данные" || node->Text == "FTP настройки") node->Expanded = true;
  // In configuration mode a node is writable only when its parent is a caption, that is, when the
  // node is a value.
  if (FConfigMode && node->Parent) {
    EnablePopItems();
    ReadOnly = !IsCaptionNode(node->Parent->Text);
  }
}

bool TConfigEditor::TreeSetEditing(const TTreeNode* node) const {
  return FConfigMode && !ReadOnly && node && CanEditNode(node->Text);
}

// caption is the parent of the edited value, and its text or its Setting picks the rule that is
// applied.
std::string TConfigEditor::CorrectedValue(const TTreeNode& caption, const std::string& text) const {
  // A number as the operator may type it: absolute value, rounded half to even.
  const auto number = [&text](int fallback) {
    const auto value = NumberOf(text);
    if (!value) return fallback;
    // Beyond any count or index: the caps below turn it into their replacement.
    const double magnitude = std::min(std::fabs(*value), 1e9);
    // For example, 2.5 gives 2, 3.5 gives 4 and -7 gives 7.
    return static_cast<int>(RoundHalfEven(magnitude));
  };
  // An unparsable count falls back to 1, and any count above kMaxListCount is capped to it.
  if (caption.Text == kCountText) return std::to_string(std::min(number(1), kMaxListCount));
  if (caption.Setting == nullptr) return text;
  const TRecieverSetting& setting = *caption.Setting;
  switch (setting.Typed) {
    case TTypedRule::TypeList: {
      // One leading and one trailing semicolon are dropped, so ";1;2;" becomes "1;2"; anything
      // that is still not a type list becomes "0".
      std::string list = text;
      if (list.starts_with(";")) list.erase(0, 1);
      if (list.ends_with(";")) list.pop_back();
      return IsTypeList(list) ? list : "0";
    }
    case TTypedRule::Capped: {
      // kCatalogueMax takes the cap from the catalogue's highest file type; a value above the cap
      // becomes the setting's replacement, and unparsable text becomes 0.
      const int highest =
          setting.TypedMax == kCatalogueMax ? FTypes.FileTypes().HighestFileType : setting.TypedMax;
      const int value = number(0);
      return std::to_string(value > highest ? setting.TypedReplacement : value);
    }
    case TTypedRule::Number:
      return std::to_string(number(0));
    case TTypedRule::Time:
      return ParseTimeText(text) ? text : "01:00:00";
    case TTypedRule::AsTyped:
      break;
  }
  return text;
}

void TConfigEditor::TreeSetEdited(TTreeNode* node, const std::string& text) {
  if (!node || !node->Parent) return;
  // Blanks are trimmed before correction, so " 5 " typed as the count becomes 5.
  node->Text = CorrectedValue(*node->Parent, std::string(TrimBlanks(text)));
  if (node->Parent->Text == kCountText) {
    // A count edit rebuilds the receiver nodes and resets the panel there, so the receiver check
    // below is skipped.
    SetTreeRecieverCount(IntegerOf(node->Text).value_or(1));
    return;
  }
  // The panel follows an edit of the receiver it shows, or its store button
  // would write the old value back over the operator's edit.
  const int n = NodeReciever(node);
  if (n != 0 && Word(FPanel.SButRecieverCaption, 0) == std::to_string(n)) ShowReciever(n);
}

// Shrinking pops the last receiver nodes and clears any selection inside each first, so FSelected
// never dangles; growing appends new nodes. For example, 3 to 5 adds 4 and 5, while 5 to 2 removes
// 5, 4 and 3.
void TConfigEditor::SetTreeRecieverCount(int count) {
  TTreeNode& root = *FTree.Root();
  const int before = RecieverNodeCount();
  while (RecieverNodeCount() > count) {
    DropSelectionInside(root.Children.back().get());
    root.Children.pop_back();
  }
  if (count > before) AddRecieverNodes(before, count);
  CountValue(root) = std::to_string(count);
  // Shows receiver 1, or the empty panel when the count is 0.
  ShowReciever(count > 0 ? 1 : 0);
}

// One default record fills every new node, and the nodes are numbered from+1 through to.
void TConfigEditor::AddRecieverNodes(int from, int to) {
  const TRecieverRec fresh = NewReciever();
  for (int n = from + 1; n <= to; ++n) FTree.AddRecieverNode(n, fresh);
}

void TConfigEditor::DropSelectionInside(const TTreeNode* node) {
  if (IsInside(FSelected, node)) {
    FSelected = nullptr;
    PopItemsEnabled = false;
  }
}

// A zero interval is bumped on hours when hours changed, and on minutes otherwise, including when
// seconds changed.
void TConfigEditor::SetEditInterval(int hours, int minutes, TIntervalPart changed, int seconds) {
  // The interval is never 00:00:00.
  if (hours == 0 && minutes == 0 && seconds == 0) {
    (changed == TIntervalPart::Hours ? hours : minutes) = 1;
  }
  // Fields are written in order and the first one out of range stops the rest: hours of 24 leave
  // all three unchanged, and minutes of 60 keep only the new hours.
  if (hours < 0 || hours > 23) return;
  FPanel.FEditHours = hours;
  if (minutes < 0 || minutes > 59) return;
  FPanel.FEditMinutes = minutes;
  if (seconds < 0 || seconds > 59) return;
  FPanel.FEditSeconds = seconds;
}

// A step past a bound is dropped, not wrapped: 23 hours plus one stays 23, and seconds stepped
// down from 00:00:01 give 00:01:00.
void TConfigEditor::StepInterval(TIntervalPart part, int delta) {
  const TRecieverPanel& p = FPanel;
  SetEditInterval(p.FEditHours + (part == TIntervalPart::Hours ? delta : 0),
                  p.FEditMinutes + (part == TIntervalPart::Minutes ? delta : 0), part,
                  p.FEditSeconds + (part == TIntervalPart::Seconds ? delta : 0));
}

void TConfigEditor::SetEditLine(int line) {
  if (line >= 1 && line <= 99) FPanel.FEditLine = line;
}

// Pages -1 to 99 only; any other value leaves the field as it was.
void TConfigEditor::SetEditPage(int page) {
  if (page >= -1 && page <= 99) FPanel.FEditPage = page;
}

// Receiver 0, or a number with no node, shows the values a new receiver has.
void TConfigEditor::ShowReciever(int n) {
  if (n == 0 || !FTree.RecieverNode(n)) {
    ShowNoReciever();
    return;
  }
  TRecieverPanel& p = FPanel;
  if (FConfigMode) p.SButRecieverEnabled = true;
  p.SButRecieverCaption = std::to_string(n) + " Получатель (установить)";
  ShowFields([this, n](const TRecieverSetting& setting) { return FTree.Value(n, setting.Key); });
  // The stored interval in seconds is split into hours, minutes and seconds, so 3725 gives 1, 2
  // and 5; 86400 gives hour 24, which SetEditInterval rejects, keeping the old values.
  const long long interval =
      ParseTimeText(FTree.Value(n, "Interval")).value_or(kDefaultInterval).count();
  SetEditInterval(static_cast<int>(interval / 3600), static_cast<int>(interval / 60 % 60),
                  TIntervalPart::Hours, static_cast<int>(interval % 60));
  ShowDataSettings(n);
}

// Each setting bound to the panel takes its text or check state from textOf; unbound settings are
// skipped.
void TConfigEditor::ShowFields(const std::function<std::string(const TRecieverSetting&)>& textOf) {
  for (const TRecieverSetting& setting : RecieverSettings()) {
    if (setting.Binding == TPanelBinding::Text) FPanel.SetText(setting.Key, textOf(setting));
    if (setting.Binding == TPanelBinding::Check) {
      FPanel.SetChecked(setting.Key, CheckedBy(setting, textOf(setting)));
    }
  }
}

// With no receiver, the store button is disabled in configuration mode, and every list shows no
// item (-1).
void TConfigEditor::ShowNoReciever() {
  TRecieverPanel& p = FPanel;
  if (FConfigMode) p.SButRecieverEnabled = false;
  p.SButRecieverCaption = "Получатель (установить)";
  // The fields as a new receiver has them.
  const TRecieverRec fresh = NewReciever();
  ShowFields([&fresh](const TRecieverSetting& setting) { return SettingText(setting, fresh); });
  SetEditInterval(1, 0, TIntervalPart::Hours, 0);
  SetEditLine(1);
  SetEditPage(0);
  p.CBoxTypeData = p.CBoxRD = p.CBoxParam = p.CBoxTypeFile = p.CBoxTypeParam = -1;
}

// DataType "0" picks item 0, and a type with a non-empty field 1 by ';' picks its list item; any
// other text is a line number on item 1.
void TConfigEditor::ShowDataSettings(int n) {
  TRecieverPanel& p = FPanel;
  const std::string type = FTree.Value(n, "DataType");
  std::vector<std::string>& typeItems = FOptions.CBoxTypeData;
  if (type == "0") {
    p.CBoxTypeData = 0;
    SetEditLine(1);
  } else if (!GetField(type, 1, ";").empty()) {
    // Items 0 and 1 are fixed choices, so the search starts at 2 and needs at least two items; an
    // unknown list is appended, so StoreReciever can read it back.
    auto item = std::find(typeItems.begin() + 2, typeItems.end(), type);
    if (item == typeItems.end()) item = typeItems.insert(typeItems.end(), type);
    p.CBoxTypeData = static_cast<int>(item - typeItems.begin());
    SetEditLine(1);
  } else {
    p.CBoxTypeData = 1;
    SetEditLine(IntegerOf(type).value_or(1));
  }
  // Maps stored text to a list index, giving -1 when it is out of range or negative; -1 shows
  // nothing.
  const auto item = [](const std::string& text, int fallback, std::size_t items) {
    const int index = IntegerOf(text).value_or(fallback);
    return index >= 0 && static_cast<std::size_t>(index) < items ? index : -1;
  };
  p.CBoxRD = item(FTree.Value(n, "DataRazdel"), 0, kRazdelItems.size());
  SetEditPage(IntegerOf(FTree.Value(n, "DataPage")).value_or(1));
  const int param = IntegerOf(FTree.Value(n, "DataParam")).value_or(0);
  // DataParam -1 means all parameters and is shown by the fixed item kAllParamsItem.
  p.CBoxParam = param == -1 ? kAllParamsItem : item(std::to_string(param), 0, kParamItems.size());
  p.CBoxTypeFile = item(FTree.Value(n, "DataFileType"), 0, FTypes.CBoxTypeFile.size());
  p.CBoxTypeParam = item(FTree.Value(n, "ParamType"), 0, kParamTypeItems.size());
}

// Does nothing for a receiver that is not in the tree; after the bound fields, the interval and
// the data settings are rebuilt from the panel.
void TConfigEditor::StoreReciever(int n) {
  if (!FTree.RecieverNode(n)) return;
  const TRecieverPanel& p = FPanel;
  for (const TRecieverSetting& setting : RecieverSettings()) {
    if (setting.Binding == TPanelBinding::None) continue;
    std::string& value = FTree.Value(n, setting.Key);
    // Only a change of a box replaces its value: a mode stored beyond the
    // known ones stays while its box is left alone.
    if (setting.Binding == TPanelBinding::Text ||
        CheckedBy(setting, value) != p.Checked(setting.Key)) {
      value = p.Text(setting.Key);
    }
  }
  FTree.Value(n, "Interval") =
      LedText(p.FEditHours) + ":" + LedText(p.FEditMinutes) + ":" + LedText(p.FEditSeconds);

  const std::vector<std::string>& typeItems = FOptions.CBoxTypeData;
  std::string type;
  // Mirrors ShowDataSettings: item 0 stores "0", item 1 the line number, and a higher item its
  // list text; an index out of range stores empty text.
  if (p.CBoxTypeData == 0) {
    type = "0";
  } else if (p.CBoxTypeData == 1) {
    type = std::to_string(p.FEditLine);
  } else if (p.CBoxTypeData > 1 && p.CBoxTypeData < static_cast<int>(typeItems.size())) {
    type = typeItems[static_cast<std::size_t>(p.CBoxTypeData)];
  }
  FTree.Value(n, "DataType") = std::move(type);
  // A list showing nothing stands for a stored value it has no item for:
  // that value stays.
  const auto chosen = [this, n](const char* key, int index) {
    if (index >= 0) FTree.Value(n, key) = std::to_string(index);
  };
  chosen("DataRazdel", p.CBoxRD);
  FTree.Value(n, "DataPage") = LedText(p.FEditPage);
  if (p.CBoxParam == kAllParamsItem) {
    FTree.Value(n, "DataParam") = "-1";
  } else {
    chosen("DataParam", p.CBoxParam);
  }
  chosen("DataFileType", p.CBoxTypeFile);
  chosen("ParamType", p.CBoxTypeParam);
}

// The number comes from the caption's first word, falling back to 1; nothing is stored unless the
// operator answers Yes, and No is the default.
void TConfigEditor::SButRecieverClick() {
  const int n = IntegerOf(Word(FPanel.SButRecieverCaption, 0)).value_or(1);
  const TMsgAnswer answer =
      FMessages.Ask("Изменить настройки " + std::to_string(n) + " Получателя?", "Подтверждение",
                    TMsgIcon::Warning, TMsgButtons::YesNo, TMsgAnswer::No);
  if (answer == TMsgAnswer::Yes) StoreReciever(n);
}

// A chosen file that does not exist leaves the field unchanged.
void TConfigEditor::SButFileSourceClick() {
  const std::optional<std::string> file = FMessages.ChooseFile();
  if (file && FileExists(*file)) FPanel.SetText("SourcePathName", *file);
}

// Only the values are exchanged, so each node keeps its number and its place; a number with no
// node returns false and changes nothing.
bool TConfigEditor::SwapRecievers(int a, int b) {
  TTreeNode* first = FTree.RecieverNode(a);
  TTreeNode* second = FTree.RecieverNode(b);
  if (!first || !second) return false;
  SwapTexts(*first, *second);
  return true;
}

// A failed swap, at either end or with no receiver selected, shows a again; a successful one moves
// the selection with the data.
void TConfigEditor::MoveSelected(int delta) {
  const int a = NodeReciever(FSelected);
  if (SwapRecievers(a, a + delta)) {
    TreeSetChanging(FTree.RecieverNode(a + delta));
  } else {
    ShowReciever(a);
  }
}

// Bubbles a's values to the end by adjacent swaps, then drops the last node: deleting 2 of 4
// leaves the old 1, 3 and 4 as 1, 2 and 3, and receiver 1 is then selected.
void TConfigEditor::DeleteReciever(int a) {
  const int count = RecieverNodeCount();
  if (a < 1 || a > count) return;
  for (int k = a; k < count; ++k) SwapRecievers(k, k + 1);
  TTreeNode& root = *FTree.Root();
  DropSelectionInside(root.Children.back().get());
  root.Children.pop_back();
  CountValue(root) = std::to_string(count - 1);
  if (count - 1 > 0) {
    TreeSetChanging(FTree.RecieverNode(1));
  } else {
    ShowReciever(0);
  }
}
