/*
 * A flat tool button whose caption colour lives in its own palette and is copied from the
 * application palette. When hover feedback is on, entering sets the highlight colour and leaving
 * restores the window text colour. paintEvent draws the keyboard focus as a dotted frame.
 */
#include "ui/widgets/SpeedButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPen>

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint)
    : QToolButton(parent) {
  setObjectName(name);
  setText(caption);
  setToolTip(hint);
  // Auto-raise shows the button's frame only while the mouse is over it.
  setAutoRaise(true);
  // Reached by Tab, as every control; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  // With no caption only the glyph shows; otherwise the caption sits beside the glyph.
  setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(20, 20));
}

void TSpeedButton::SetCaptionRole(QPalette::ColorRole role) {
  // The colour is read from the application palette rather than the button's own, so a colour
  // already overridden here is never read back.
  QPalette p = palette();
  const QColor color = QApplication::palette().color(role);
  // Both roles are set because the style may paint the caption with either one.
  p.setColor(QPalette::ButtonText, color);
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

void TSpeedButton::ResetCaptionColor() { SetCaptionRole(QPalette::WindowText); }

QColor TSpeedButton::CaptionColor() const { return palette().color(QPalette::ButtonText); }

void TSpeedButton::enterEvent(QEnterEvent* event) {
  if (FHoverFeedback) SetCaptionRole(QPalette::Highlight);
  QToolButton::enterEvent(event);
}

void TSpeedButton::leaveEvent(QEvent* event) {
  if (FHoverFeedback) SetCaptionRole(QPalette::WindowText);
  QToolButton::leaveEvent(event);
}

// The flat button draws no focus of its own: a dotted frame shows it.
void TSpeedButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
  // The frame is inset by one pixel, and by two on the right and bottom, so the one-pixel pen
  // falls inside the widget.
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
