#pragma once

#include <QToolButton>

// A flat button with a glyph and an optional caption, reached by Tab. With
// hover feedback on, the caption takes the highlight colour while the mouse
// is over the button.
class TSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  TSpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);

  void SetHoverFeedback(bool on) { FHoverFeedback = on; }
  // Back to the window text colour (the exit button does this before closing).
  void ResetCaptionColor();
  QColor CaptionColor() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetCaptionRole(QPalette::ColorRole role);

  bool FHoverFeedback = false;
};
