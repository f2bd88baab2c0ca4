#include "ui/widgets/LogListBox.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
// Every line is laid out as wide as the widest one, so the scroll range is
// that width whichever line the view measures.
class TLogLineDelegate : public QStyledItemDelegate {
 public:
  explicit TLogLineDelegate(TLogListBox* list) : QStyledItemDelegate(list), FList(*list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {FList.WidestLine(), TLogListBox::LineHeight};
  }

 private:
  const TLogListBox& FList;
};
}  // namespace

TLogListBox::TLogListBox(QWidget* parent, const char* name) : QListWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::NoSelection);
  setUniformItemSizes(true);
  setItemDelegate(new TLogLineDelegate(this));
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

int TLogListBox::LineWidth(const QString& line) const {
  return fontMetrics().horizontalAdvance(line + 'x');
}

void TLogListBox::MeasureAll() {
  FLineWidths.clear();
  FWidthCounts.clear();
  FWidest = 0;
  for (int i = 0; i < count(); ++i) AddWidth(LineWidth(item(i)->text()));
}

void TLogListBox::AddWidth(int width) {
  FLineWidths.push_back(width);
  ++FWidthCounts[width];
  FWidest = std::max(FWidest, width);
}

void TLogListBox::DropFirstWidth() {
  const auto counted = FWidthCounts.find(FLineWidths.front());
  FLineWidths.pop_front();
  if (--counted->second == 0) FWidthCounts.erase(counted);
  FWidest = FWidthCounts.empty() ? 0 : FWidthCounts.rbegin()->first;
}

void TLogListBox::Reset(const QStringList& lines) {
  clear();
  horizontalScrollBar()->setValue(0);
  addItems(lines);
  MeasureAll();
  scrollToBottom();
}

void TLogListBox::Append(int removed, const QString& line) {
  const int widest = FWidest;
  for (int i = 0; i < removed && count() > 0; ++i) {
    DropFirstWidth();
    delete takeItem(0);
  }
  AddWidth(LineWidth(line));
  addItem(line);
  // Where the range shrinks to a narrower widest line, show that line from
  // its left edge.
  if (FWidest < widest) horizontalScrollBar()->setValue(0);
  // Not scrollToBottom(): that lays every line out again at once. The range
  // stays when a line comes for one that goes, and where it grows the
  // handler of rangeChanged moves to the newest line.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogListBox::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    MeasureAll();
    scheduleDelayedItemsLayout();
  }
}
