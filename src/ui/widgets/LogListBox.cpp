#include "ui/widgets/LogListBox.h"

#include <QScrollBar>

TLogListBox::TLogListBox(QWidget* parent, const char* name) : QListWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::NoSelection);
  setUniformItemSizes(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);

  QFont font("DejaVu Sans Mono");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(9);
  setFont(font);
  QPalette p = palette();
  p.setColor(QPalette::Base, QColor(255, 255, 230));
  p.setColor(QPalette::Text, QColor(108, 54, 0));
  setPalette(p);
  // The list lays its lines out later than they are added; the newest line
  // comes into view once the scroll range has grown to hold it.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int max) { verticalScrollBar()->setValue(max); });
}

void TLogListBox::Reset(const QStringList& lines) {
  clear();
  horizontalScrollBar()->setValue(0);
  addItems(lines);
  scrollToBottom();
}

void TLogListBox::Append(int removed, const QString& line) {
  for (int i = 0; i < removed && count() > 0; ++i) delete takeItem(0);
  addItem(line);
  scrollToBottom();
}
