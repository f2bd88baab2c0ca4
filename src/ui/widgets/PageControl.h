#pragma once

#include <QTabWidget>

// A page control: named pages with captions and optional 26 × 24 glyphs.
class TPageControl : public QTabWidget {
  Q_OBJECT

 public:
  TPageControl(QWidget* parent, const char* name);

  // Adds a page named pageName and returns it.
  QWidget* AddPage(const char* pageName, const QString& caption, const QIcon& glyph = QIcon());
};
