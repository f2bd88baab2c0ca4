#pragma once

#include <QCheckBox>

// A check box drawn flat: a plain square without the raised frame.
class TFlatCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  TFlatCheckBox(QWidget* parent, const char* name, const QString& caption,
                const QString& hint = QString());
};
