#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "net/dialup/RasTypes.h"

class QComboBox;
class QLineEdit;

// The dialog that creates a dial-up phonebook entry: name, phone number,
// device, speed, user and password.
class TNewEntryDialog : public QDialog {
  Q_OBJECT

 public:
  TNewEntryDialog(QWidget* parent, const std::vector<std::string>& devices);

  TNewEntry Entry() const;

  // Shows the dialog; nothing when the operator cancels.
  static std::optional<TNewEntry> Ask(QWidget* parent, const std::vector<std::string>& devices);

 private:
  void UpdateOk();

  QLineEdit* FName;
  QLineEdit* FPhone;
  QComboBox* FDevice;
  QComboBox* FSpeed;
  QLineEdit* FUser;
  QLineEdit* FPassword;
  QWidget* FOk = nullptr;
};
