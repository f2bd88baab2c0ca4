/*
 * Builds tab pages on request: AddPage makes an empty page with an object name, adds it as a tab,
 * and returns it for the caller to fill.
 */
#include "ui/widgets/PageControl.h"

TPageControl::TPageControl(QWidget* parent, const char* name) : QTabWidget(parent) {
  setObjectName(name);
  setIconSize(QSize(26, 24));
  // All tabs are laid out at once; none are hidden behind scroll buttons.
  setUsesScrollButtons(false);
}

QWidget* TPageControl::AddPage(const char* pageName, const QString& caption, const QIcon& glyph) {
  // The page is created without a parent; addTab gives it to the tab widget.
  auto* page = new QWidget;
  page->setObjectName(pageName);
  addTab(page, glyph, caption);
  return page;
}
