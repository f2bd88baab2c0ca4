/*
 * Paints a rounded teal face with the text centred on it, in a bold monospaced font two thirds of
 * the widget's height. Wheel turns and the up and down keys become StepUp and StepDown signals;
 * the widget never changes its own text, so the owner applies the step with SetText. SetText skips
 * the repaint when the text is unchanged.
 */
#include "ui/widgets/LedNumber.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

namespace {
const QColor kFaceColor(0, 128, 128);
// Under dark digits the face lightens, so they stay readable.
const QColor kLightFaceColor(150, 214, 214);
}  // namespace

TLedNumber::TLedNumber(QWidget* parent, const char* name, const QString& hint) : QWidget(parent) {
  setObjectName(name);
  setToolTip(hint);
  // Strong focus lets Tab and clicks give it the focus, so the arrow keys reach keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  // Fixed to its 34 × 24 size hint.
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
  // The face is one pixel smaller on the right and bottom, so its outline stays inside the widget.
  const QRect face = rect().adjusted(0, 0, -1, -1);
  painter.setPen(QColor(0, 64, 64));
  // A digit colour with lightness below 128 (out of 255) gets the light face; the default white
  // keeps the teal one.
  painter.setBrush(FForeColor.lightness() < 128 ? kLightFaceColor : kFaceColor);
  painter.drawRoundedRect(face, 3, 3);
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 3, 3);
  }
  QFont font("DejaVu Sans Mono");
  font.setBold(true);
  // At the fixed height of 24 this gives 16-pixel digits.
  font.setPixelSize(height() * 2 / 3);
  painter.setFont(font);
  painter.setPen(FForeColor);
  painter.drawText(face, Qt::AlignCenter, FText);
}

void TLedNumber::wheelEvent(QWheelEvent* event) {
  // Each wheel event asks for one step whatever its angle. The event is accepted, so it does not
  // scroll a parent.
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
    // Other keys go on to QWidget, so Tab still moves the focus.
    QWidget::keyPressEvent(event);
  }
}
