/*
 * Declares the Qt side of the message interface. Every box it shows is parented to FParent, which
 * stays null until SetParent gives it a window.
 */
#pragma once

#include <QPointer>
#include <vector>

#include "platform/Messages.h"

class QMessageBox;
class QWidget;

// The window's message boxes.
class TQtMessages : public TMessages {
 public:
  void SetParent(QWidget* parent) { FParent = parent; }

  TMsgAnswer Ask(const std::string& text, const std::string& title, TMsgIcon icon,
                 TMsgButtons buttons, TMsgAnswer defaultAnswer) override;
  void ShowError(const std::string& text) override;
  void Inform(const std::string& text) override;
  std::optional<std::string> ChooseFile() override;

 private:
  QWidget* FParent = nullptr;
  // A QPointer turns null when its box is deleted, so closed boxes are found without any signal
  // being connected.
  std::vector<QPointer<QMessageBox>> FErrorBoxes;  // open failure boxes
};
