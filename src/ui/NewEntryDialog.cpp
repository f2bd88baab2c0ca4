/*
 * Collects the fields of a new dial-up entry in a modal dialog and returns them only when the
 * operator confirms. UpdateOk runs on each change of the name or phone number. It shows why a name
 * is refused and enables OK only when the entry can be created.
 */
#include "ui/NewEntryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "net/dialup/PeersFolder.h"

namespace {

QLineEdit* NamedEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

TNewEntryDialog::TNewEntryDialog(QWidget* parent, const std::vector<std::string>& devices,
                                 std::vector<std::string> entries)
    : QDialog(parent),
      FEntries(std::move(entries)),
      FName(NamedEdit(this, "EdEntryName")),
      FPhone(NamedEdit(this, "EdPhoneNumber")),
      FDevice(new QComboBox(this)),
      FSpeed(new QComboBox(this)),
      FUser(NamedEdit(this, "EdUserName")),
      FPassword(NamedEdit(this, "EdPassword")),
      FProblem(new QLabel(this)) {
  setObjectName("NewEntryDialog");
  setWindowTitle("Новое соединение");
  FDevice->setObjectName("CBDevice");
  for (const auto& device : devices) FDevice->addItem(QString::fromStdString(device));
  FSpeed->setObjectName("CBSpeed");
  for (const char* speed : {"9600", "19200", "38400", "57600", "115200"}) FSpeed->addItem(speed);
  // Entry reads the speed with toInt, and the list is not editable, so the speed is always one of
  // these five values.
  FSpeed->setCurrentText("115200");
  FPassword->setEchoMode(QLineEdit::Password);
  FProblem->setObjectName("LabEntryProblem");
  FProblem->setWordWrap(true);
  FProblem->setStyleSheet("color: #a00000");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("Создать");
  buttons->button(QDialogButtonBox::Cancel)->setText("Отмена");
  // UpdateOk uses FOk, so FOk must be set before the first UpdateOk call and before the text
  // signals are connected.
  FOk = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  form->addRow("Имя соединения:", FName);
  form->addRow("Номер телефона:", FPhone);
  form->addRow("Устройство:", FDevice);
  form->addRow("Скорость (бит/с):", FSpeed);
  form->addRow("Пользователь:", FUser);
  form->addRow("Пароль:", FPassword);
  form->addRow(FProblem);
  form->addRow(buttons);

  // An entry needs a name, a number and a device to dial with.
  connect(FName, &QLineEdit::textChanged, this, &TNewEntryDialog::UpdateOk);
  connect(FPhone, &QLineEdit::textChanged, this, &TNewEntryDialog::UpdateOk);
  UpdateOk();
}

QString TNewEntryDialog::NameProblem() const {
  // The name is judged trimmed, as Entry stores it. An empty name gives no message, but UpdateOk
  // still keeps OK disabled.
  const std::string name = FName->text().trimmed().toStdString();
  if (name.empty()) return QString();
  if (!TPeersFolder::IsValidName(name)) {
    return "Недопустимое имя соединения: нельзя использовать символы / \\ \" ' $ `, "
           "начинать имя с точки и заканчивать знаком ~.";
  }
  // Example: with entries {"office"}, typing " office " trims to "office", which is found, so the
  // duplicate message is shown. The match is exact, so "Office" passes.
  if (std::find(FEntries.begin(), FEntries.end(), name) != FEntries.end()) {
    return "Соединение с таким именем уже существует.";
  }
  return QString();
}

void TNewEntryDialog::UpdateOk() {
  const QString problem = NameProblem();
  FProblem->setText(problem);
  FProblem->setVisible(!problem.isEmpty());
  // Only the name and phone fields trigger this check. The device count is fixed once the dialog
  // is built, so with no device OK stays disabled.
  FOk->setEnabled(problem.isEmpty() && !FName->text().trimmed().isEmpty() &&
                  !FPhone->text().trimmed().isEmpty() && FDevice->count() > 0);
}

TNewEntry TNewEntryDialog::Entry() const {
  TNewEntry entry;
  entry.Name = FName->text().trimmed().toStdString();
  entry.PhoneNumber = FPhone->text().trimmed().toStdString();
  entry.Device = FDevice->currentText().toStdString();
  entry.Speed = FSpeed->currentText().toInt();
  // User and password are kept as typed, without trimming.
  entry.User = FUser->text().toStdString();
  entry.Password = FPassword->text().toStdString();
  return entry;
}

std::optional<TNewEntry> TNewEntryDialog::Ask(QWidget* parent,
                                              const std::vector<std::string>& devices,
                                              const std::vector<std::string>& entries) {
  TNewEntryDialog dialog(parent, devices, entries);
  // Cancel, Escape or closing the window all give no entry.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Entry();
}
