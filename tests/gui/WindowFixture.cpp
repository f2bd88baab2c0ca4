/*
 * Fixture shared by the window tests. It keeps one QApplication for the suite, builds a form and
 * main window per test on the fixture's directory, and offers helpers that act as a user would:
 * mouse clicks, key events to a widget or to the focused one, and walks to tree items by index
 * path. Start must run before any helper that uses Form, Window or Tree. Tree helpers open nodes
 * on the way, because an item's children exist only once it is expanded.
 */
#include "gui/WindowFixture.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "platform/DecimalSeparator.h"

void WindowFixture::SetUpTestSuite() {
  // Static, because QApplication keeps references to argc and argv for its whole lifetime; the
  // qApp check keeps it to one instance across suites.
  static int argc = 1;
  static char name[] = "test_gui";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

void WindowFixture::Start() {
  // Set before the form is built, so value fields use the comma that the tests expect.
  SetDecimalSeparator(',');
  Form = std::make_unique<TZelvarForm>(Dispatcher, Messages, Dir.Path());
  Window = std::make_unique<TMainWindow>(*Form);
  Window->show();
  // Waiting until the window is exposed gives widgets real geometry for the clicks that follow.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
}

void WindowFixture::TearDown() {
  // The window is built on the form, so it goes first.
  Window.reset();
  Form.reset();
}

void WindowFixture::Click(const char* name) {
  QWidget* widget = Find(name);
  ASSERT_TRUE(widget);
  // A click on a hidden widget would do nothing yet pass silently, so visibility is asserted.
  ASSERT_TRUE(widget->isVisible()) << name;
  QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowFixture::Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // Each character goes as a press and release carrying only its text.
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void WindowFixture::TypeToFocus(const QString& text) {
  for (const QChar c : text) {
    // Looked up per character, since a typed key may move the focus.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "no widget has the focus";
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void WindowFixture::KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "no widget has the focus";
  QTest::keyClick(focus, key, modifiers);
}

void WindowFixture::ClickAndType(QWidget* widget, const QString& text) {
  ASSERT_TRUE(widget);
  QWidget* window = widget->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Focus moves only within the active window, so it is activated before the click.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::mouseClick(widget, Qt::LeftButton);
  TypeToFocus(text);
}

QTreeWidgetItem* WindowFixture::Item(std::initializer_list<int> path) {
  return ItemAt(std::vector<int>(path));
}

QTreeWidgetItem* WindowFixture::ItemAt(const std::vector<int>& path) {
  // Paths start at the single top-level item; for example {1, 0} opens it, takes child 1, opens
  // that and takes its child 0. An index past the end gives nullptr.
  QTreeWidgetItem* item = Tree()->topLevelItem(0);
  for (int i : path) {
    // As a person opens the way: items below a node are made when it opens.
    if (item) item->setExpanded(true);
    if (!item || i >= item->childCount()) return nullptr;
    item = item->child(i);
  }
  return item;
}

void WindowFixture::ClickItem(QTreeWidgetItem* item, Qt::MouseButton button) {
  ASSERT_TRUE(item);
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
  Tree()->scrollToItem(item);
  const QRect rect = Tree()->visualItemRect(item);
  // Clicks 8 pixels inside the row's left edge at its vertical centre, after scrolling the item
  // into view.
  QTest::mouseClick(Tree()->viewport(), button, {}, QPoint(rect.left() + 8, rect.center().y()));
}

void WindowFixture::EditItem(QTreeWidgetItem* item, const QString& text) {
  ClickItem(item);
  ASSERT_EQ(Tree()->currentItem(), item);
  QTest::keyClick(Tree(), Qt::Key_F2);
  auto* editor = Tree()->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor) << "no in-place editor for " << item->text(0).toStdString();
  // Ctrl+A selects the old text, so typing replaces it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  Type(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits the text through a queued call.
  QTest::qWait(0);
  // Destroys the closed editor, so a later findChild does not find a stale one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sends every key to whatever has the focus, so it also proves that the editor really takes the
// focus.
void WindowFixture::EditItemByKeys(QTreeWidgetItem* item, const QString& text) {
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  ClickItem(item);
  ASSERT_EQ(Tree()->currentItem(), item);
  KeyToFocus(Qt::Key_F2);
  ASSERT_TRUE(Tree()->viewport()->findChild<QLineEdit*>())
      << "no in-place editor for " << item->text(0).toStdString();
  KeyToFocus(Qt::Key_A, Qt::ControlModifier);
  TypeToFocus(text);
  KeyToFocus(Qt::Key_Return);
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowFixture::PickMenu(QTreeWidgetItem* item, const char* action) {
  ClickItem(item);
  // A right click reaches a widget as a context menu event from the window
  // system; a mouse event sent to the widget alone does not make one.
  const QPoint at = Tree()->visualItemRect(item).center();
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, Tree()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(Tree()->viewport(), &request);
  auto* menu = Window->findChild<QMenu*>("PopMenuTreeSet");
  ASSERT_TRUE(menu);
  // The menu opens asynchronously; waiting for it keeps actionGeometry from being taken before it
  // is laid out.
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
  QAction* entry = menu->findChild<QAction*>(action);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->isEnabled()) << action;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

QTreeWidgetItem* WindowFixture::SettingItem(int n, const char* key) {
  const TTreeNode* node = Form->TreeSet().SettingNode(n, key);
  if (!node) return nullptr;
  std::vector<int> path;
  // Walks from the setting's node up to the root, placing each node's index among its siblings at
  // the front, so the path reads from the root down as ItemAt expects.
  for (; node->Parent; node = node->Parent) {
    const auto& siblings = node->Parent->Children;
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const auto& sibling) { return sibling.get() == node; });
    path.insert(path.begin(), static_cast<int>(at - siblings.begin()));
  }
  return ItemAt(path);
}

QTreeWidgetItem* WindowFixture::ValueItem(int n, const char* key) {
  QTreeWidgetItem* caption = SettingItem(n, key);
  if (caption) caption->setExpanded(true);
  // The value is the first child of the caption item.
  return caption && caption->childCount() > 0 ? caption->child(0) : nullptr;
}

QString WindowFixture::Value(int n, const char* key) {
  QTreeWidgetItem* item = ValueItem(n, key);
  // Returns a readable marker instead of an empty string, so a failed comparison shows that the
  // item was absent.
  return item ? item->text(0) : QString("<none>");
}
