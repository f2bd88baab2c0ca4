#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "app/ZelvarForm.h"
#include "support/NoStationServices.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/QtDispatcher.h"

// The real main window over a program folder in a temporary directory, with
// message boxes answered in advance.
class WindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  // Creates the controller and the window (FormCreate runs) and shows it.
  void Start();
  void TearDown() override;

  template <typename TWidget = QWidget>
  TWidget* Find(const char* name) {
    auto* widget = Window->findChild<TWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* name);
  // One key event per character: QTest::keyClicks cannot type Cyrillic.
  static void Type(QWidget* widget, const QString& text);
  // As the operator types: each key goes to the widget that has the focus.
  static void TypeToFocus(const QString& text);
  static void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Clicks the widget with the mouse, then types into what took the focus.
  void ClickAndType(QWidget* widget, const QString& text);

  QTreeWidget* Tree() { return Find<QTreeWidget>("TreeSet"); }
  // The item at the path of child indexes below the root item.
  QTreeWidgetItem* Item(std::initializer_list<int> path);
  QTreeWidgetItem* ItemAt(const std::vector<int>& path);
  void ClickItem(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton);
  // Selects the item, opens its in-place editor with F2, replaces the text.
  void EditItem(QTreeWidgetItem* item, const QString& text);
  // The same by the operator's keys: F2, Ctrl+A, the text, Enter.
  void EditItemByKeys(QTreeWidgetItem* item, const QString& text);
  // Right-clicks the item and picks the named entry of the pop-up menu.
  void PickMenu(QTreeWidgetItem* item, const char* action);
  // The caption item of receiver n's setting of that key, reached as a
  // person reaches it: each item on the way opened.
  QTreeWidgetItem* SettingItem(int n, const char* key);
  // The item of its value, and that value's text.
  QTreeWidgetItem* ValueItem(int n, const char* key);
  QString Value(int n, const char* key);
  // The value item of the receiver count.
  QTreeWidgetItem* CountItem() { return Item({0, 0}); }

  TNoStationServices Isolation;
  TTempDir Dir;
  TQtDispatcher Dispatcher;
  TScriptedMessages Messages;
  std::unique_ptr<TZelvarForm> Form;
  std::unique_ptr<TMainWindow> Window;
};
