#pragma once

#include <QListWidget>
#include <deque>
#include <map>

// The event log list: fixed-pitch dark brown text on light yellow, lines
// 15 pixels high, no selection, not a tab stop. It scrolls sideways as far
// as its widest line, wherever in the list that line is, and keeps the
// newest line in view.
class TLogListBox : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int LineHeight = 15;

  TLogListBox(QWidget* parent, const char* name);

  void Reset(const QStringList& lines);
  // Removes `removed` lines at the front, appends the line and shows it.
  void Append(int removed, const QString& line);
  // Pixel width of the widest line with one character of margin.
  int WidestLine() const { return FWidest; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  int LineWidth(const QString& line) const;
  void MeasureAll();
  void AddWidth(int width);
  void DropFirstWidth();

  // Each line is measured once, when it comes: its width is kept in list
  // order, and a count of lines per width gives the widest line however
  // many lines the list holds and whichever of them goes.
  std::deque<int> FLineWidths;
  std::map<int, int> FWidthCounts;
  int FWidest = 0;
};
