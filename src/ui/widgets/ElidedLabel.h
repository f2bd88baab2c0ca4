#pragma once

#include <QLabel>
#include <QResizeEvent>

// A one-line label whose text, when wider than the label, is cut with "…";
// the whole text is its tool tip.
class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void SetWholeText(const QString& text) {
    FWhole = text;
    setToolTip(text);
    Elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

 private:
  void Elide() {
    setText(fontMetrics().elidedText(FWhole, Qt::ElideRight, contentsRect().width()));
  }

  QString FWhole;
};
