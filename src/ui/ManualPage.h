#pragma once

#include <QObject>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;
class TManualParams;
class TSpeedButton;
class TZelvarForm;

// The page "Ручной ввод": the editor of one manual parameter and the list,
// a mirror of the controller's manual parameters.
class TManualPage : public QObject {
  Q_OBJECT

 public:
  TManualPage(TZelvarForm& form, QWidget* page);

  void Refresh();

 protected:
  // The value field's key filter and the list's Insert and Delete keys.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TButtons {
    TSpeedButton* Set = nullptr;
    TSpeedButton* Add = nullptr;
    TSpeedButton* Del = nullptr;
  };

  void CreateFields(QWidget* page);
  void CreateButtons(QWidget* page);
  void LayOut(QWidget* page);
  void ConnectFields();
  void ConnectButtons();
  void Forward(const std::function<void()>& action);

  TZelvarForm& FForm;
  TManualParams& FParams;
  bool FRefreshing = false;
  QComboBox* FEdHndVal;
  QComboBox* FCBHndType;
  QLineEdit* FEdHndName;
  QLineEdit* FEdHndRem;
  QListWidget* FLBHnd;
  TButtons FButtons;
};
