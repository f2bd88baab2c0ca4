#include "ui/widgets/LedNumber.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
const QColor kFaceColor(0, 128, 128);
}

TLedNumber::TLedNumber(QWidget* parent, const char* name, const QString& hint) : QWidget(parent) {
  setObjectName(name);
  setToolTip(hint);
  setFocusPolicy(Qt::ClickFocus);
  setFixedSize(sizeHint());
}

void TLedNumber::SetText(const QString& text) {
  if (text == FText) return;
  FText = text;
  update();
}

void TLedNumber::SetNumberForeColor(const QColor& color) {
  FForeColor = color;
  update();
}

void TLedNumber::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect face = rect().adjusted(0, 0, -1, -1);
  painter.setPen(QColor(0, 64, 64));
  painter.setBrush(kFaceColor);
  painter.drawRoundedRect(face, 3, 3);
  QFont font("DejaVu Sans Mono");
  font.setBold(true);
  font.setPixelSize(height() * 2 / 3);
  painter.setFont(font);
  painter.setPen(FForeColor);
  painter.drawText(face, Qt::AlignCenter, FText);
}

void TLedNumber::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta > 0) emit StepUp();
  if (delta < 0) emit StepDown();
  event->accept();
}

void TLedNumber::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    emit StepUp();
  } else if (event->key() == Qt::Key_Down) {
    emit StepDown();
  } else {
    QWidget::keyPressEvent(event);
  }
}
