#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "net/dialup/RasTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The dialog that creates a dial-up phonebook entry: name, phone number,
// device, speed, user and password. A name that cannot become an entry, or
// that one of `entries` already has, is refused with its reason.
class TNewEntryDialog : public QDialog {
  Q_OBJECT

 public:
  TNewEntryDialog(QWidget* parent, const std::vector<std::string>& devices,
                  std::vector<std::string> entries = {});

  TNewEntry Entry() const;

  // Shows the dialog; nothing when the operator cancels.
  static std::optional<TNewEntry> Ask(QWidget* parent, const std::vector<std::string>& devices,
                                      const std::vector<std::string>& entries = {});

 private:
  void UpdateOk();
  // Why the typed name cannot be used; empty when it can.
  QString NameProblem() const;

  std::vector<std::string> FEntries;
  QLineEdit* FName;
  QLineEdit* FPhone;
  QComboBox* FDevice;
  QComboBox* FSpeed;
  QLineEdit* FUser;
  QLineEdit* FPassword;
  QLabel* FProblem;
  QWidget* FOk = nullptr;
};
