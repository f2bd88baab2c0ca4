/*
 * Keeps the manual parameter list and its editor in step. Each handler changes Lines and then
 * rewrites "Params.ini". ShowSelectedParam splits a line into the editor fields, and EditorLine
 * joins them back in "value;type;name;comment" order.
 */
#include "data/ManualParams.h"

#include "config/IniCtrl.h"
#include "data/BinaryData.h"
#include "data/GetField.h"
#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"
#include "platform/TrimBlanks.h"

namespace {

constexpr const char* kSection = "MainParam";
constexpr char kBackspace = '\b';
constexpr char kEscape = '\x1b';
constexpr char kEnter = '\r';

bool IsBlankLine(const std::string& line) { return TrimBlanks(line).empty(); }

}  // namespace

// CBHndType indexes this copy of the storage type names, so it must stay within its size for
// EditorLine.
const std::vector<std::string> TManualParams::kHndTypes(kStorageTypeNames.begin(),
                                                        kStorageTypeNames.end());

void TManualParams::LoadParams(TIniCtrl& ini, const TConfigReport& report) {
  Lines.clear();
  // An earlier selection could point past the new list, so it is dropped.
  ItemIndex = -1;
  const TIniLoad load(ini, "Params.ini");
  const int count =
      LimitListCount(ini.ReadInteger(kSection, "ParamCount", 0), "ParamCount", report);
  for (int i = 1; i <= count; ++i) {
    Lines.push_back(ini.ReadString(kSection, std::to_string(i) + "Param", ""));
  }
}

void TManualParams::SaveParams(TIniCtrl& ini) const {
  TIniSave save(ini, "Params.ini");
  ini.EraseSection(kSection);
  ini.WriteInteger(kSection, "ParamCount", static_cast<int>(Lines.size()));
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    ini.WriteString(kSection, std::to_string(i + 1) + "Param", Lines[i]);
  }
  save.Commit();
}

void TManualParams::ClearEditor() {
  EdHndVal.clear();
  EdHndName.clear();
  EdHndRem.clear();
  CBHndType = 0;
}

void TManualParams::ShowSelectedParam() {
  ClearEditor();
  if (Lines.empty()) return;
  const bool selected = ItemIndex >= 0 && ItemIndex < static_cast<int>(Lines.size());
  std::string line = selected ? Lines[static_cast<std::size_t>(ItemIndex)] : std::string();
  // This is the same fallback SButHndSetClick uses: no selection, or a blank one, means the first
  // line.
  if (IsBlankLine(line)) line = Lines.front();
  if (IsBlankLine(line)) return;
  EdHndVal = GetField(line, 0, ";");
  EdHndName = GetField(line, 2, ";");
  EdHndRem = GetField(line, 3, ";");
  // An unknown type name leaves the type at 0, the value ClearEditor set.
  if (const auto type = TypeCodeOfName(GetField(line, 1, ";"))) CBHndType = *type;
}

std::string TManualParams::EditorLine() const {
  return EdHndVal + ";" + kHndTypes[static_cast<std::size_t>(CBHndType)] + ";" + EdHndName + ";" +
         EdHndRem;
}

void TManualParams::SButHndSetClick(TIniCtrl& ini) {
  if (Lines.empty()) return;
  const bool selected = ItemIndex >= 0 && ItemIndex < static_cast<int>(Lines.size());
  // With no valid selection, the first line is overwritten, which is the line ShowSelectedParam
  // showed.
  Lines[selected ? static_cast<std::size_t>(ItemIndex) : 0] = EditorLine();
  SaveParams(ini);
}

void TManualParams::SButHndAddClick(TIniCtrl& ini) {
  Lines.push_back(EditorLine());
  // ItemIndex is unchanged, so the editor shows the selected line again, or the first, and not the
  // added one.
  ShowSelectedParam();
  SaveParams(ini);
}

void TManualParams::SButHndDelClick(TIniCtrl& ini) {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Lines.size())) return;
  Lines.erase(Lines.begin() + ItemIndex);
  // After a delete nothing is selected, so the editor falls back to the first remaining line.
  ItemIndex = -1;
  if (Lines.empty()) ClearEditor();
  ShowSelectedParam();
  SaveParams(ini);
}

void TManualParams::LBHndKeyDown(TListKey key, TIniCtrl& ini) {
  // Any key other than Insert deletes the selected line.
  if (key == TListKey::Insert) {
    SButHndAddClick(ini);
  } else {
    SButHndDelClick(ini);
  }
}

bool TManualParams::EdHndValKeyPress(char key) {
  // These keys pass even while the value is a placeholder.
  if (key == kBackspace || key == kEscape || key == '#' || key == '$' || key == '-') return true;
  // A chosen placeholder ("<DateTime>") is not edited by typing.
  if (EdHndVal.starts_with("<")) return false;
  if (key == kEnter) {
    // Enter normalizes the text through a number; an empty or non-numeric value becomes "0".
    EdHndVal = FloatToStr(StrToFloatDef(EdHndVal, 0.0));
    EdHndValSelectAll = true;
    return false;
  }
  // Other than that, only digits and the locale's decimal separator are accepted.
  return key == DecimalSeparator() || (key >= '0' && key <= '9');
}
