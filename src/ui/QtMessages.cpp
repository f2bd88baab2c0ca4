/*
 * Adapts the program's message interface to Qt dialogs, each parented to the window given through
 * SetParent. Questions and notices are modal and return once the operator answers. Failures go to
 * non-modal boxes that are kept in a list of weak pointers, so a box the operator has closed drops
 * out of the list at the next failure. Two helpers map the program's answer and icon enums onto
 * Qt's.
 */
#include "ui/QtMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Yes, No and Cancel map to their Qt buttons; Ok, and any value the switch does not name, fall out
// of it and give Ok.
QMessageBox::StandardButton ToButton(TMsgAnswer answer) {
  switch (answer) {
    case TMsgAnswer::Yes:
      return QMessageBox::Yes;
    case TMsgAnswer::No:
      return QMessageBox::No;
    case TMsgAnswer::Cancel:
      return QMessageBox::Cancel;
    case TMsgAnswer::Ok:
      break;
  }
  return QMessageBox::Ok;
}

// Information leaves the switch and gets Qt's Information icon; Error maps to Qt's Critical icon.
QMessageBox::Icon ToIcon(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Question:
      return QMessageBox::Question;
    case TMsgIcon::Warning:
      return QMessageBox::Warning;
    case TMsgIcon::Error:
      return QMessageBox::Critical;
    case TMsgIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

TMsgAnswer TQtMessages::Ask(const std::string& text, const std::string& title, TMsgIcon icon,
                            TMsgButtons buttons, TMsgAnswer defaultAnswer) {
  // The button set starts as Yes and No. YesNoCancel adds Cancel, and Ok replaces the whole set
  // with Ok alone, so YesNo shows exactly two buttons.
  QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == TMsgButtons::YesNoCancel) shown |= QMessageBox::Cancel;
  if (buttons == TMsgButtons::Ok) shown = QMessageBox::Ok;
  QMessageBox box(ToIcon(icon), QString::fromStdString(title), QString::fromStdString(text), shown,
                  FParent);
  box.setDefaultButton(ToButton(defaultAnswer));
  // Any result other than Yes, No or Ok is reported as Cancel.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TMsgAnswer::Yes;
    case QMessageBox::No:
      return TMsgAnswer::No;
    case QMessageBox::Ok:
      return TMsgAnswer::Ok;
    default:
      return TMsgAnswer::Cancel;
  }
}

// A failure box does not wait for the operator: a modal one would hold the
// one-second cycle behind it, and an unattended station would stop delivering
// until someone came. The same failure again raises its open box rather than
// stacking a new one each tick.
void TQtMessages::ShowError(const std::string& text) {
  const QString message = QString::fromStdString(text);
  // Boxes deleted on close leave null pointers behind; pruning them first limits the search to
  // boxes still on screen and keeps the list from growing.
  std::erase_if(FErrorBoxes, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
  for (const auto& box : FErrorBoxes) {
    // Boxes are matched on their exact text, so two different failures each get a box of their
    // own.
    if (box->text() == message) {
      box->raise();
      return;
    }
  }
  auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message,
                              QMessageBox::Ok, FParent);
  // The box deletes itself when closed, which turns its QPointer in FErrorBoxes null.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setObjectName("ErrorBox");
  FErrorBoxes.emplace_back(box);
  box->show();
}

void TQtMessages::Inform(const std::string& text) {
  QMessageBox::information(FParent, QApplication::applicationName(), QString::fromStdString(text));
}

std::optional<std::string> TQtMessages::ChooseFile() {
  // The dialog starts in the root folder and lists every file; a cancelled dialog gives an empty
  // name, which becomes nullopt.
  const QString file = QFileDialog::getOpenFileName(FParent, QString(), "/", "Все файлы(*.*) (*)");
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}
