#include "ui/widgets/FlatCheckBox.h"

TFlatCheckBox::TFlatCheckBox(QWidget* parent, const char* name, const QString& caption,
                             const QString& hint)
    : QCheckBox(caption, parent) {
  setObjectName(name);
  setToolTip(hint);
  setStyleSheet(
      "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #808080;"
      " background: white; }"
      "QCheckBox::indicator:checked { image: none; background: qradialgradient(cx:0.5, cy:0.5,"
      " radius:0.5, fx:0.5, fy:0.5, stop:0 #202020, stop:0.55 #202020, stop:0.6 white); }"
      "QCheckBox::indicator:disabled { background: #d4d0c8; }");
}
