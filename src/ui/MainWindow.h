#pragma once

#include <QWidget>

class QListWidget;
class QTabWidget;
class TZelvarForm;

// The main window: builds the named controls, shows the controller's models
// and forwards the operator's actions to it.
class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TMainWindow(TZelvarForm& form);

  // Closes without the operator's confirmation (a shut-down signal).
  void CloseWithoutQuestion();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildButtonBar();
  QWidget* BuildParamPage();
  void MirrorLog();

  TZelvarForm& FForm;
  QListWidget* FLog = nullptr;
  bool FAskOnClose = true;
  bool FClosed = false;
};
