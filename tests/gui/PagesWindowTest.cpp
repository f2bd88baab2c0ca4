/*
 * GUI tests that drive the "Параметры" pages of the main window with clicks, keystrokes and log
 * writes, then check widget states, the form's Options and the ini files on disk. Each test calls
 * the fixture's Start first. It then calls Show, which brings the outer tab (index 1) to the front
 * before the inner page, because Click asserts that its target is visible. Params rereads
 * Params.ini on every call, converted from CP1251 to UTF-8, so each check sees the file as last
 * saved and can compare it with Russian literals.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

#include "config/IniCtrl.h"
#include "gui/WindowFixture.h"
#include "platform/Cp1251.h"
#include "ui/widgets/LogListBox.h"
#include "ui/widgets/SpeedButton.h"

namespace {

// The page "Параметры" with one of its inner pages in front.
class PagesWindowTest : public WindowFixture {
 protected:
  void Show(const char* page) {
    Find<QTabWidget>("MainPageControl")->setCurrentIndex(1);
    auto* inner = Find<QTabWidget>("PageContParam");
    inner->setCurrentWidget(Find(page));
  }
  std::string Params() { return Cp1251ToUtf8(Dir.Read("Params.ini")); }
};

TEST_F(PagesWindowTest, OptionSwitchesTakeEffectAtOnceAndEnableTheirDependentControls) {
  Start();
  Show("PageModem");
  // Collects isEnabled of the named widgets in the given order, so a comparison of vectors shows
  // which position differs.
  const auto enabled = [this](std::initializer_list<const char*> names) {
    std::vector<bool> states;
    for (const char* name : names) states.push_back(Find(name)->isEnabled());
    return states;
  };
  // These redial controls start disabled while auto-dial is off; one click both sets the option at
  // once and enables all five.
  const auto redial = {"EdCountDial", "LabCount", "LabPause1", "LabPause2", "EdPause"};
  EXPECT_EQ(enabled(redial), std::vector<bool>(5, false));
  Click("ChkComAutoDial");
  EXPECT_TRUE(Form->Options().ChkComAutoDial);
  EXPECT_EQ(enabled(redial), std::vector<bool>(5, true));
  EXPECT_TRUE(Find("EdWaitNet")->isEnabled());

  Show("PageCom");
  const auto timeout = {"LabFTPTimeOut1", "LabFTPTimeOut2", "EdFTPTimeOut"};
  // The FTP timeout switch works the other way round: its three controls are enabled while the
  // option is off, and are disabled once the click makes it true.
  EXPECT_EQ(enabled(timeout), std::vector<bool>(3, true));
  Click("ChkFTPTimeOut");
  EXPECT_TRUE(Form->Options().ChkFTPTimeOut);
  EXPECT_EQ(enabled(timeout), std::vector<bool>(3, false));
  // A second click restores the enabled state, so the dependency follows the switch both ways.
  Click("ChkFTPTimeOut");
  EXPECT_EQ(enabled(timeout), std::vector<bool>(3, true));

  const auto retry = {"LabRetryPause1",    "LabRetryPause2",    "EdRetryPause",
                      "LabRetryPauseMax1", "LabRetryPauseMax2", "EdRetryPauseMax"};
  // Retry starts on, so the click turns the option false and disables all six pause controls.
  EXPECT_EQ(enabled(retry), std::vector<bool>(6, true));
  Click("ChkRetry");
  EXPECT_FALSE(Form->Options().ChkRetry);
  EXPECT_EQ(enabled(retry), std::vector<bool>(6, false));

  EXPECT_EQ(Find<QLineEdit>("EdFTPPswd")->echoMode(), QLineEdit::Password);
  // The same click later appears in the ini file as FTPPswd false.
  Click("ChkFTPPswd");
  EXPECT_EQ(Find<QLineEdit>("EdFTPPswd")->echoMode(), QLineEdit::Normal);

  Show("PageLog");
  Click("ChkLogFiles");
  EXPECT_TRUE(Form->Options().ChkLogFiles);
  auto* length = Find<QSpinBox>("EdLogFile");
  length->setFocus();
  // Selecting all first makes "10" replace the default rather than extend it; Return makes the
  // spin box interpret the text.
  length->selectAll();
  Type(length, "10");
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_EQ(Form->Options().EdLogFile, 50);  // clamped into 50 ... 5000

  // Exit asks for confirmation; the queued Yes lets it go on and save, so the ini file read below
  // holds the values set above.
  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButExit");
  TIniCtrl ini(Dir.Path());
  EXPECT_TRUE(ini.ReadBool("TransferSet", "AutoDial", false));
  EXPECT_TRUE(ini.ReadBool("TransferSet", "LogFiles", false));
  EXPECT_FALSE(ini.ReadBool("TransferSet", "FTPPswd", true));
  EXPECT_EQ(ini.ReadInteger("TransferSet", "LogFileCount", 0), 50);
}

TEST_F(PagesWindowTest, ManualParametersAreAddedSetAndDeletedAndParamsIniFollows) {
  Start();
  Show("PageHnd");
  auto* value = Find<QComboBox>("EdHndVal");
  auto* name = Find<QLineEdit>("EdHndName");
  auto* remark = Find<QLineEdit>("EdHndRem");
  auto* list = Find<QListWidget>("LBHnd");

  Type(value->lineEdit(), "1.5");  // the point is dropped
  EXPECT_EQ(value->currentText(), "15");
  value->lineEdit()->clear();
  // The comma, which Start sets as decimal separator, is kept while the letter is rejected.
  Type(value->lineEdit(), "1,5x");
  EXPECT_EQ(value->currentText(), "1,5");
  auto* type = Find<QComboBox>("CBHndType");
  type->setFocus();
  // Three steps down from the first entry select the type shown as FLT4 in the list text below.
  QTest::keyClick(type, Qt::Key_Down);
  QTest::keyClick(type, Qt::Key_Down);
  QTest::keyClick(type, Qt::Key_Down);
  Type(name, "Pвх");
  Type(remark, "Давление на входе");
  // Add appends "value;type;name;remark" and writes Params.ini at once, with ParamCount and keys
  // numbered from 1.
  Click("SButHndAdd");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "1,5;FLT4;Pвх;Давление на входе");
  EXPECT_NE(Params().find("ParamCount=1\r\n1Param=1,5;FLT4;Pвх;Давление на входе\r\n"),
            std::string::npos)
      << Params();

  value->setCurrentIndex(0);  // "<DateTime>" from the drop-down
  // A typed digit leaves the chosen special value unchanged.
  Type(value->lineEdit(), "7");
  EXPECT_EQ(value->currentText(), "<DateTime>");
  name->clear();
  Type(name, "Время");
  list->setFocus();
  // Insert on the list acts as Add, giving a second entry.
  QTest::keyClick(list, Qt::Key_Insert);
  ASSERT_EQ(list->count(), 2);

  // Selecting an entry loads its fields back into the edits, so the name shows Время.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(name->text(), "Время");
  remark->clear();
  Type(remark, "Текущее");
  // Set rewrites the selected entry in place, both in the list and as 2Param in the file.
  Click("SButHndSet");
  EXPECT_EQ(list->item(1)->text(), "<DateTime>;FLT4;Время;Текущее");
  EXPECT_NE(Params().find("2Param=<DateTime>;FLT4;Время;Текущее"), std::string::npos);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  // Deleting the first entry renumbers the rest: the remaining one becomes 1Param.
  Click("SButHndDel");
  ASSERT_EQ(list->count(), 1);
  EXPECT_NE(Params().find("ParamCount=1\r\n1Param=<DateTime>"), std::string::npos);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  list->setFocus();
  // The Delete key removes the last entry and clears the value field; the file keeps only the
  // section and ParamCount=0.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(value->currentText(), "");
  EXPECT_EQ(Params(), "[MainParam]\r\nParamCount=0\r\n");
}

TEST_F(PagesWindowTest, TheLogListKeepsTheNewestLineInViewAndScrollsToItsWidestLine) {
  Start();
  Show("PageLog");
  auto* log = Find<QListWidget>("LBLog");
  EXPECT_TRUE(log->font().fixedPitch());
  EXPECT_EQ(log->palette().color(QPalette::Text), QColor(108, 54, 0));
  EXPECT_EQ(log->palette().color(QPalette::Base), QColor(255, 255, 230));
  EXPECT_EQ(log->focusPolicy(), Qt::NoFocus);
  // The start line, then what the start found: no modem, no data server.
  ASSERT_EQ(log->count(), 3);
  EXPECT_TRUE(log->item(0)->text().endsWith(" Начало работы."));

  // Three start lines plus 60 short lines plus one wide line make 64, with the wide line at index
  // 63.
  for (int i = 0; i < 60; ++i) Form->WriteLog("  line " + std::to_string(i));
  Form->WriteLog("  " + std::string(400, 'x') + " end");
  // Lets posted events run so the list has taken the new items.
  QTest::qWait(0);
  ASSERT_EQ(log->count(), 64);
  // The view lays its items out when events run; wait for that, bounded.
  EXPECT_TRUE(QTest::qWaitFor([log] {
    const QRect last = log->visualItemRect(log->item(63));
    return last.top() >= 0 && last.bottom() < log->viewport()->height();
  })) << "newest line out of view";
  // Every line is laid out at the list box's fixed line height.
  EXPECT_EQ(log->visualItemRect(log->item(63)).height(), TLogListBox::LineHeight);

  // The widest line keeps the sideways range while newer, shorter lines come,
  // and gives it back once the limit pushes it out of the list.
  auto* scroll = log->horizontalScrollBar();
  // True while the sideways range plus the visible width still covers the text width of item 63,
  // which is the wide line as long as nothing has been dropped from the top.
  const auto wideRange = [&] {
    QTest::qWait(0);
    return scroll->maximum() + log->viewport()->width() >=
           log->fontMetrics().horizontalAdvance(log->item(63)->text());
  };
  for (int i = 0; i < 5; ++i) Form->WriteLog("  short " + std::to_string(i));
  EXPECT_TRUE(QTest::qWaitFor(wideRange)) << "range lost to a shorter last line";
  // Scrolled to the far right, so when the range later falls to 0 the position must fall to 0 with
  // it.
  scroll->setValue(scroll->maximum());
  auto* length = Find<QSpinBox>("EdLogFile");
  // The limit takes effect at once; 60 more lines at a limit of 50 push the wide line out.
  length->setValue(50);
  ASSERT_EQ(Form->Options().EdLogFile, 50);
  for (int i = 0; i < 60; ++i) Form->WriteLog("  short " + std::to_string(i));
  EXPECT_TRUE(QTest::qWaitFor([scroll] { return scroll->maximum() == 0; }))
      << "range kept for a line no longer in the list";
  EXPECT_EQ(scroll->value(), 0);
}

TEST_F(PagesWindowTest, HoverLightsTheCaptionsOfTransferAndExitOnly) {
  Start();
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  const QColor light = QApplication::palette().color(QPalette::Highlight);
  const struct {
    const char* Name;
    bool Lights;
  } buttons[] = {{"SButSend", true}, {"SButExit", true}, {"SButNewConnect", false}};
  for (const auto& b : buttons) {
    auto* button = Find<TSpeedButton>(b.Name);
    const QColor before = button->CaptionColor();
    // The enter event is sent directly, since no real pointer moves over the button.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    // A lighting button changes its caption to the palette's Highlight on enter and back to
    // WindowText on leave; the others keep the colour they had before.
    EXPECT_EQ(button->CaptionColor(), b.Lights ? light : before) << b.Name;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->CaptionColor(), b.Lights ? text : before) << b.Name;
  }
  EXPECT_EQ(Window->windowTitle(), "Модуль передачи данных. Версия 1.00");
  // Fixed size and no maximize button.
  EXPECT_EQ(Window->size(), QSize(535, 537));
  EXPECT_FALSE(Window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace
