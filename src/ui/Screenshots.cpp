#include "ui/Screenshots.h"

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QWidget>

void SaveScreenshots(QWidget& window, const QString& folder) {
  auto* pages = window.findChild<QTabWidget*>("MainPageControl");
  auto* inner = window.findChild<QTabWidget*>("PageContParam");
  const auto grab = [&window, &folder](const QString& name) {
    QApplication::processEvents();
    window.grab().save(folder + "/" + name + ".png");
  };
  pages->setCurrentIndex(0);
  grab("trans");
  pages->setCurrentIndex(1);
  const char* names[] = {"manual", "common", "log", "modem"};
  for (int i = 0; i < inner->count(); ++i) {
    inner->setCurrentIndex(i);
    grab(names[i]);
  }
}
