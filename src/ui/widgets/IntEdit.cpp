#include "ui/widgets/IntEdit.h"

TIntEdit::TIntEdit(QWidget* parent, const char* name, int min, int max, const QString& hint)
    : QSpinBox(parent) {
  setObjectName(name);
  setToolTip(hint);
  setRange(min, max);
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  // Typed text outside the range snaps to the nearest bound when editing ends.
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  setKeyboardTracking(false);
  setFixedWidth(56);
}
