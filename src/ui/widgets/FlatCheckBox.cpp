#include "ui/widgets/FlatCheckBox.h"

TFlatCheckBox::TFlatCheckBox(QWidget* parent, const char* name, const QString& caption,
                             const QString& hint)
    : QCheckBox(caption, parent) {
  setObjectName(name);
  setToolTip(hint);
  // A disabled box keeps its dot: in view mode the panel is disabled and must
  // still show which settings are on. With the focus the frame thickens (its
  // room taken from the inside, so nothing moves), as the boxes have no
  // caption to frame.
  setStyleSheet(
      "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #808080;"
      " background: white; }"
      "QCheckBox::indicator:disabled { background: #d4d0c8; }"
      "QCheckBox::indicator:checked { image: none; background: qradialgradient(cx:0.5, cy:0.5,"
      " radius:0.5, fx:0.5, fy:0.5, stop:0 #202020, stop:0.55 #202020, stop:0.6 white); }"
      "QCheckBox::indicator:checked:disabled { background: qradialgradient(cx:0.5, cy:0.5,"
      " radius:0.5, fx:0.5, fy:0.5, stop:0 #202020, stop:0.55 #202020, stop:0.6 #d4d0c8); }"
      "QCheckBox::indicator:focus { width: 9px; height: 9px; border: 2px solid #000080; }");
}
