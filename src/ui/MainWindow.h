#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class TConfigPage;
class TLogListBox;
class TManualPage;
class TOptionPages;
class TPageControl;
class TSpeedButton;
class TZelvarForm;

// The main window: builds the named controls, shows the controller's models
// and forwards the operator's actions to it.
class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TMainWindow(TZelvarForm& form);
  // Detaches from the controller's models, whose queued changes may still be
  // delivered after the window has gone.
  ~TMainWindow() override;

  // Closes without the operator's confirmation (a shut-down signal).
  void CloseWithoutQuestion();

  // Shows every model again after an action changed them.
  void Refresh();

  // The first show restores the window's place (FormShow).
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildButtonBar();
  QWidget* BuildParamPage();
  void MirrorLog();
  void SButConfClick(bool down);
  void SButSendClick(bool down);
  void FollowTransfer();

  TZelvarForm& FForm;
  TPageControl* FPages = nullptr;
  TConfigPage* FConfigPage = nullptr;
  TOptionPages* FOptionPages = nullptr;
  TManualPage* FManualPage = nullptr;
  TLogListBox* FLog = nullptr;
  QLabel* FModemState = nullptr;
  QLabel* FTransferState = nullptr;
  TSpeedButton* FSend = nullptr;
  TSpeedButton* FConf = nullptr;
  TSpeedButton* FNewConnect = nullptr;
  TSpeedButton* FExit = nullptr;
  QTimer* FDeliveryShown = nullptr;  // a refresh after deliveries, pending
  bool FAskOnClose = true;
  bool FClosed = false;
  bool FShown = false;
};
