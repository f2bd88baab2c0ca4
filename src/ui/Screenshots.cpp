/*
 * Walks the window's pages by their object names and saves one PNG for each page. It then switches
 * the window to configuration mode and saves one last picture.
 */
#include "ui/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QWidget>

void SaveScreenshots(QWidget& window, const QString& folder) {
  auto* pages = window.findChild<QTabWidget*>("MainPageControl");
  auto* inner = window.findChild<QTabWidget*>("PageContParam");
  const auto grab = [&window, &folder](const QString& name) {
    // Processing pending events lets the page just selected paint before grab captures the window.
    QApplication::processEvents();
    window.grab().save(folder + "/" + name + ".png");
  };
  pages->setCurrentIndex(0);
  grab("trans");
  pages->setCurrentIndex(1);
  // The names are taken by inner page index, one for each page in page order.
  const char* names[] = {"manual", "common", "log", "modem"};
  for (int i = 0; i < inner->count(); ++i) {
    inner->setCurrentIndex(i);
    grab(names[i]);
  }
  // Configuration mode, entered as the operator does: transfer stopped first.
  if (auto* send = window.findChild<QAbstractButton*>("SButSend"); send->isChecked()) send->click();
  window.findChild<QAbstractButton*>("SButConf")->click();
  grab("config");
}
