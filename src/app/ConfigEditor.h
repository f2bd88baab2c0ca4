#pragma once

#include <functional>
#include <string>

#include "app/ConfigTree.h"
#include "app/RecieverPanel.h"

class TMessages;
struct TGeneralOptions;
struct TDataTypeCatalogue;
struct TRecieverSetting;

// The configuration editor: the tree as the operator edits it, the settings
// panel beside it, the selection and the pop-up menu. It holds every editing
// rule; the window shows its state and forwards the operator's actions.
class TConfigEditor {
 public:
  enum class TIntervalPart { Hours, Minutes, Seconds };

  TConfigEditor(TConfigTree& tree, TGeneralOptions& options, const TDataTypeCatalogue& types,
                TMessages& messages);

  TConfigTree& Tree() { return FTree; }
  // The panel's values; the window writes the operator's changes into them.
  TRecieverPanel& Panel() { return FPanel; }
  const TRecieverPanel& Panel() const { return FPanel; }
  TTreeNode* Selected() const { return FSelected; }
  bool ConfigMode() const { return FConfigMode; }
  bool ReadOnly = true;          // in-place editing refused
  bool PopupAttached = false;    // the pop-up menu belongs to the tree
  bool PopItemsEnabled = false;  // "Вверх", "Вниз", "Удалить"

  static bool IsCaptionNode(const std::string& text);
  static bool CanEditNode(const std::string& text);
  // Digits and ";" only, not empty.
  static bool IsTypeList(const std::string& text);
  // The receiver a node lies in (its own or an ancestor "N Получатель"); 0 for none.
  static int NodeReciever(const TTreeNode* node);

  // The tree built anew from the records, its root expanded, receiver 1 selected.
  void Rebuild(const class TRecieverList& list);

  // Configuration mode on or off: panel, tree and its editing follow.
  void SetConfigMode(bool on);
  // The pop-up items by the current selection: on a receiver or below one.
  void EnablePopItems();
  void SetPanelEditMode(bool edit) { FPanel.EditMode = edit; }

  // The operator selects a node.
  void TreeSetChanging(TTreeNode* node);
  bool TreeSetEditing(const TTreeNode* node) const;
  // An in-place edit finished: the corrected text goes into the node.
  void TreeSetEdited(TTreeNode* node, const std::string& text);

  void SetTreeRecieverCount(int count);
  void AddRecieverNodes(int from, int to);
  void ShowReciever(int n);
  void StoreReciever(int n);
  bool SwapRecievers(int a, int b);
  void DeleteReciever(int a);

  void SetEditInterval(int hours, int minutes, TIntervalPart changed, int seconds);
  void SetEditLine(int line);
  void SetEditPage(int page);

  void ChasUpClick() { StepInterval(TIntervalPart::Hours, 1); }
  void ChasDownClick() { StepInterval(TIntervalPart::Hours, -1); }
  void MinUpClick() { StepInterval(TIntervalPart::Minutes, 1); }
  void MinDownClick() { StepInterval(TIntervalPart::Minutes, -1); }
  void SecUpClick() { StepInterval(TIntervalPart::Seconds, 1); }
  void SecDownClick() { StepInterval(TIntervalPart::Seconds, -1); }
  void LineUpClick() { SetEditLine(FPanel.FEditLine + 1); }
  void LineDownClick() { SetEditLine(FPanel.FEditLine - 1); }
  void PageUpClick() { SetEditPage(FPanel.FEditPage + 1); }
  void PageDownClick() { SetEditPage(FPanel.FEditPage - 1); }

  // Asks, then copies the panel into the receiver its caption names.
  void SButRecieverClick();
  // The source file chosen in the file dialog, when it is a file, goes into
  // the panel.
  void SButFileSourceClick();
  void PopUpClick() { MoveSelected(-1); }
  void PopDownClick() { MoveSelected(1); }
  void PopDelClick() { DeleteReciever(NodeReciever(FSelected)); }

 private:
  // The panel as for no receiver.
  void ShowNoReciever();
  // The panel's fields bound to a setting, from the text of each.
  void ShowFields(const std::function<std::string(const TRecieverSetting&)>& textOf);
  // The lists and indicators of a receiver's "Данные".
  void ShowDataSettings(int n);
  void StepInterval(TIntervalPart part, int delta);
  void MoveSelected(int delta);
  int RecieverNodeCount() const;
  // The selection moved off nodes about to go.
  void DropSelectionInside(const TTreeNode* node);
  // The text typed into the value node of a caption, as it is taken.
  std::string CorrectedValue(const TTreeNode& caption, const std::string& text) const;

  TConfigTree& FTree;
  TGeneralOptions& FOptions;
  const TDataTypeCatalogue& FTypes;
  TMessages& FMessages;
  TRecieverPanel FPanel;
  TTreeNode* FSelected = nullptr;
  bool FConfigMode = false;
};
