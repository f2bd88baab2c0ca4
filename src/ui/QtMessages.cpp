#include "ui/QtMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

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
  QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == TMsgButtons::YesNoCancel) shown |= QMessageBox::Cancel;
  if (buttons == TMsgButtons::Ok) shown = QMessageBox::Ok;
  QMessageBox box(ToIcon(icon), QString::fromStdString(title), QString::fromStdString(text), shown,
                  FParent);
  box.setDefaultButton(ToButton(defaultAnswer));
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

void TQtMessages::ShowError(const std::string& text) {
  QMessageBox::critical(FParent, QApplication::applicationName(), QString::fromStdString(text));
}

void TQtMessages::Inform(const std::string& text) {
  QMessageBox::information(FParent, QApplication::applicationName(), QString::fromStdString(text));
}
