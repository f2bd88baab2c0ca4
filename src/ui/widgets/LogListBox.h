#pragma once

#include <QListWidget>

// The event log list: fixed-pitch dark brown text on light yellow, no
// selection, not a tab stop. It scrolls sideways as far as its widest line
// and keeps the newest line in view.
class TLogListBox : public QListWidget {
  Q_OBJECT

 public:
  TLogListBox(QWidget* parent, const char* name);

  void Reset(const QStringList& lines);
  // Removes `removed` lines at the front, appends the line and shows it.
  void Append(int removed, const QString& line);
};
