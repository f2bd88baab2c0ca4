#pragma once

#include <QSpinBox>

// An integer edit with a range: whatever it is given is clamped into the range.
class TIntEdit : public QSpinBox {
  Q_OBJECT

 public:
  TIntEdit(QWidget* parent, const char* name, int min, int max, const QString& hint = QString());
};
