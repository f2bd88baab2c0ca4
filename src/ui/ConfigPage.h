#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TConfigEditor;
class TElidedLabel;
class TFlatCheckBox;
class TLedNumber;
class TZelvarForm;
struct TRecieverSetting;
struct TTreeNode;

// The page "Связь": the configuration tree and the settings panel beside it,
// both mirrors of the controller's configuration editor.
class TConfigPage : public QWidget {
  Q_OBJECT

 public:
  TConfigPage(TZelvarForm& form, QWidget* parent);

  // Shows the editor's tree, selection, menu and panel.
  void Refresh();

 signals:
  // An action changed the editor; the window refreshes everything.
  void Changed();

 private:
  QWidget* BuildPanel();
  // The panel's rows, top to bottom; each adds its rows to the grid at row.
  void AddFlagRows(QGridLayout* grid, int& row);
  void AddFtpRows(QGridLayout* grid, int& row);
  void AddFileRows(QGridLayout* grid, int& row);
  void AddDataRows(QGridLayout* grid, int& row);
  std::pair<TLedNumber*, QHBoxLayout*> Spinner(const char* name, const QString& hint,
                                               const char* up, const char* down,
                                               void (TConfigEditor::*onUp)(),
                                               void (TConfigEditor::*onDown)());
  void ConnectPanelFields();
  void SyncItem(QTreeWidgetItem* item, TTreeNode* node);
  // The receiver's delivery mark, in view mode only.
  void ShowState(QTreeWidgetItem* item, int n);
  void RefreshPanel();
  // Hands the in-place edit of the tree to the editor.
  void TakeEdit();
  // Runs an action on the editor, then refreshes.
  void Forward(const std::function<void()>& action);
  // Forwards one of the editor's step handlers (an indicator's up or down).
  void ForwardStep(void (TConfigEditor::*step)());
  void ShowMenu(const QPoint& at);
  void PickSourceFile();

  TZelvarForm& FForm;
  TConfigEditor& FEditor;
  bool FRefreshing = false;
  std::optional<std::pair<TTreeNode*, std::string>> FPendingEdit;

  QTreeWidget* FTree;
  QMenu* FMenu;
  QAction* FPopUp;
  QAction* FPopDown;
  QAction* FPopDel;

  QWidget* FPanel = nullptr;
  // The controls bound one to one to a receiver setting.
  std::vector<std::pair<const TRecieverSetting*, QWidget*>> FBoundFields;
  QLineEdit* FEdFTPPswd = nullptr;
  TLedNumber* FLedChas = nullptr;
  TLedNumber* FLedMin = nullptr;
  TLedNumber* FLedSec = nullptr;
  TLedNumber* FLedLine = nullptr;
  TLedNumber* FLedPage = nullptr;
  QComboBox* FCBoxTypeData = nullptr;
  QComboBox* FCBoxRD = nullptr;
  QComboBox* FCBoxParam = nullptr;
  QComboBox* FCBoxTypeParam = nullptr;
  QComboBox* FCBoxTypeFile = nullptr;
  QPushButton* FSButReciever = nullptr;
  TElidedLabel* FLabState = nullptr;
};
