#pragma once

#include <QObject>

class QWidget;
class TZelvarForm;
struct TGeneralOptions;

// The pages "Модем", "Log-файл" and "Общие": every control writes its option
// at once, so the rest of the program sees a change at its next use.
class TOptionPages : public QObject {
  Q_OBJECT

 public:
  TOptionPages(TZelvarForm& form, QWidget* modem, QWidget* log, QWidget* common);

  // Shows the options and enables the controls that depend on others.
  void Refresh();

 signals:
  void Changed();

 private:
  void BuildModem(QWidget* page);
  void BuildLog(QWidget* page);
  void BuildCommon(QWidget* page);

  TZelvarForm& FForm;
  TGeneralOptions& FOptions;
  QWidget* FModem;
  QWidget* FLog;
  QWidget* FCommon;
};
