#pragma once

#include <QColor>
#include <QWidget>

// A digit indicator that doubles as a spinner: it shows a number with at least
// two characters ("05", "-1") and asks for a step up or down on the mouse
// wheel or the arrow keys; the owner decides whether the step is taken.
class TLedNumber : public QWidget {
  Q_OBJECT

 public:
  TLedNumber(QWidget* parent, const char* name, const QString& hint);

  void SetText(const QString& text);
  QString Text() const { return FText; }
  void SetNumberForeColor(const QColor& color);
  QColor NumberForeColor() const { return FForeColor; }

  QSize sizeHint() const override { return QSize(34, 24); }

 signals:
  void StepUp();
  void StepDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString FText;
  QColor FForeColor = Qt::white;
};
