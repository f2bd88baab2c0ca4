#pragma once

#include <string>
#include <vector>

#include "config/ConfigReport.h"

class TIniCtrl;

// The manual parameters: the list of the page "Ручной ввод" (lines
// "value;type;name;comment") with its selection, and the editor's four fields.
// The window shows these values and calls the handlers; every change of the
// list is saved to "Params.ini" at once (EIniError when it cannot be).
class TManualParams {
 public:
  static const std::vector<std::string> kHndTypes;  // INT1 ... DBL8, the items of CBHndType

  // LBHnd
  std::vector<std::string> Lines;
  int ItemIndex = -1;  // the selected line, -1 for none

  // The editor
  std::string EdHndVal;
  int CBHndType = 0;  // index into kHndTypes
  std::string EdHndName;
  std::string EdHndRem;
  bool EdHndValSelectAll = false;  // Enter asks the window to select the whole value

  // A "ParamCount" above the list ceiling is cut and reported.
  void LoadParams(TIniCtrl& ini, const TConfigReport& report);
  // Erases the section, then writes the count and every line, in one save of
  // the file: a failure leaves the file as it was.
  void SaveParams(TIniCtrl& ini) const;

  // The selected line, or the first when none is or it is blank, into the editor.
  void ShowSelectedParam();
  std::string EditorLine() const;

  void SButHndSetClick(TIniCtrl& ini);
  void SButHndAddClick(TIniCtrl& ini);
  void SButHndDelClick(TIniCtrl& ini);
  void LBHndClick() { ShowSelectedParam(); }
  enum class TListKey { Insert, Delete };
  void LBHndKeyDown(TListKey key, TIniCtrl& ini);

  // The key filter of the value field: true when the character goes into the
  // text. Enter ('\r') turns the text into a number first.
  bool EdHndValKeyPress(char key);

 private:
  void ClearEditor();
};
