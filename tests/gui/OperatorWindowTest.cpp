// The window as the operator uses it: mouse clicks on the widgets and keys
// typed into whatever has the focus, so every key takes the path a real one
// takes.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "gui/WindowFixture.h"
#include "platform/Cp1251.h"
#include "support/TransferProbe.h"
#include "ui/NewEntryDialog.h"
#include "ui/widgets/LedNumber.h"

namespace {

// Receiver 1 has every switch on, receiver 2 every switch off.
class OperatorWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    Dir.Write("Zelvar.ini",
              "[TransferSet]\r\nRecieverCount=2\r\n[1Reciever]\r\nSend=1\r\nEntryName=one\r\n"
              "FileName=a.txt\r\nFTPEnabled=1\r\nFTPHost=ftp1\r\nHndEnabled=1\r\n"
              "[2Reciever]\r\nEntryName=two\r\n");
  }

  // Whether the box shows its dot: the only near-black pixels it paints.
  static bool ShowsDot(QCheckBox* box) {
    const QImage image = box->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() < 60 && c.green() < 60 && c.blue() < 60) return true;
      }
    }
    return false;
  }

  bool Logged(const std::string& text) {
    for (const std::string& line : Form->LBLog().Lines()) {
      if (line.ends_with(text)) return true;
    }
    return false;
  }

  TTempDir Scripts;
};

TEST_F(OperatorWindowTest, TheReceiverSwitchesShowTheirStateInBothModes) {
  Start();
  const char* const boxes[] = {"CheckSend", "CheckFTP", "CheckHnd"};
  for (const bool configMode : {false, true}) {
    if (configMode) Click("SButConf");
    for (const int n : {1, 2}) {
      ClickItem(Item({n}));
      for (const char* name : boxes) {
        SCOPED_TRACE(std::string(name) + (configMode ? " configuration" : " view") + " receiver " +
                     std::to_string(n));
        auto* box = Find<QCheckBox>(name);
        EXPECT_EQ(box->isEnabled(), configMode);
        EXPECT_EQ(box->isChecked(), n == 1);
        EXPECT_EQ(ShowsDot(box), n == 1);
      }
    }
  }
}

TEST_F(OperatorWindowTest, TheValueFieldKeepsItsKeyRulesForTypedKeys) {
  Start();
  Find<QTabWidget>("MainPageControl")->setCurrentIndex(1);
  Find<QTabWidget>("PageContParam")->setCurrentWidget(Find("PageHnd"));
  auto* value = Find<QComboBox>("EdHndVal");

  ClickAndType(value, "2.5ab");  // the point and the letters dropped
  EXPECT_EQ(value->currentText(), "25");
  KeyToFocus(Qt::Key_A, Qt::ControlModifier);
  TypeToFocus("2,50x");
  EXPECT_EQ(value->currentText(), "2,50");
  KeyToFocus(Qt::Key_Return);  // converted to a number in general format
  EXPECT_EQ(value->currentText(), "2,5");
  EXPECT_TRUE(value->lineEdit()->hasSelectedText());
  Click("SButHndAdd");
  EXPECT_NE(Cp1251ToUtf8(Dir.Read("Params.ini")).find("1Param=2,5;INT1;;"), std::string::npos);

  value->setCurrentIndex(0);  // "<DateTime>" from the drop-down
  ClickAndType(value, "7");
  EXPECT_EQ(value->currentText(), "<DateTime>");
  KeyToFocus(Qt::Key_End);
  KeyToFocus(Qt::Key_Backspace);
  TypeToFocus("7");
  EXPECT_EQ(value->currentText(), "<DateTime");
}

// An edit in the tree reaches the panel, so the panel's store button keeps it.
TEST_F(OperatorWindowTest, AnInPlaceEditOfTheShownReceiverReachesThePanel) {
  Start();
  Click("SButConf");
  ClickItem(Item({1}));
  EditItemByKeys(ValueItem(1, "EntryName"), "Склад");
  EXPECT_EQ(Find<QLineEdit>("EdEntry")->text(), "Склад");
  EditItemByKeys(ValueItem(1, "Interval"), "02:30:00");
  EXPECT_EQ(Find<TLedNumber>("LedChas")->Text(), "02");
  EXPECT_EQ(Find<TLedNumber>("LedMin")->Text(), "30");
  EditItemByKeys(ValueItem(1, "Send"), "0");
  EXPECT_FALSE(Find<QCheckBox>("CheckSend")->isChecked());

  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButReciever");
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(Messages.Questions[0].Text, "Изменить настройки 1 Получателя?");
  EXPECT_EQ(Value(1, "EntryName"), "Склад");
  EXPECT_EQ(Value(1, "Interval"), "02:30:00");
  EXPECT_EQ(Value(1, "Send"), "0");
  EXPECT_EQ(Value(2, "EntryName"), "two");
}

// The new-connection dialog names the reason a name cannot be used and
// creates nothing until it can; a created entry is logged.
TEST_F(OperatorWindowTest, ANewConnectionRefusesAnUnusableNameWithItsReason) {
  Scripts.Write("modem.sim", "modems = Sim modem\n[Офис]\n");
  ::setenv("ZELVAR_DIALUP", ("sim:" + Scripts.File("modem.sim")).c_str(), 1);
  Start();
  struct TCase {
    const char* Name;
    const char* Reason;  // the start of the text shown; empty when usable
  };
  const TCase cases[] = {{"Офис", "Соединение с таким именем уже существует."},
                         {"a/b", "Недопустимое имя соединения"},
                         {".скрытое", "Недопустимое имя соединения"},
                         {"Склад", ""}};
  bool opened = false;
  const auto fill = [&](TNewEntryDialog& dialog) {
    ClickAndType(dialog.findChild<QLineEdit*>("EdPhoneNumber"), "5551234");
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    auto* reason = dialog.findChild<QLabel*>("LabEntryProblem");
    ASSERT_NE(reason, nullptr);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      ClickAndType(dialog.findChild<QLineEdit*>("EdEntryName"), QString());
      KeyToFocus(Qt::Key_A, Qt::ControlModifier);
      TypeToFocus(c.Name);
      EXPECT_EQ(dialog.findChild<QLineEdit*>("EdEntryName")->text(), c.Name);
      EXPECT_EQ(reason->isVisible(), *c.Reason != 0);
      EXPECT_TRUE(*c.Reason ? reason->text().startsWith(c.Reason) : reason->text().isEmpty());
      EXPECT_EQ(ok->isEnabled(), *c.Reason == 0);
    }
    QTest::mouseClick(ok, Qt::LeftButton);
  };
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TNewEntryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    opened = true;
    fill(*dialog);
    if (dialog->isVisible()) dialog->reject();  // a failed step leaves it open
  });
  Click("SButNewConnect");
  EXPECT_TRUE(opened);
  TDialer& dial = TTransferProbe(Form->Transfer()).Dial;
  ASSERT_EQ(dial.GetEntries(), 0);
  EXPECT_EQ(dial.Entries(), (std::vector<std::string>{"Офис", "Склад"}));
  EXPECT_TRUE(Logged(" Создано соединение \"Склад\"."));
  EXPECT_TRUE(Messages.Errors.empty());
}

}  // namespace

namespace {

// One receiver that sends nothing: transfer runs without deliveries.
class BottomBarTest : public WindowFixture {
 protected:
  void SetUp() override {
    Dir.Write("Zelvar.ini", "[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=0\r\n");
    Start();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }

  // Alt and the letter underlined in a caption, as typed on a Russian layout.
  static void Accelerator(QChar letter) {
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
                        Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::AltModifier);
  }
};

TEST_F(BottomBarTest, TheButtonsAnswerTheirAcceleratorsAndARunningTransferIsSaid) {
  auto* state = Find<QLabel>("LabTransferState");
  EXPECT_EQ(state->text(), "");
  Find("TreeSet")->setFocus();
  // A button answers its accelerator as a click shown pressed for a moment.
  const auto running = [this] { return Form->Transfer().TimerEnabled(); };
  Accelerator(QChar(u'п'));
  EXPECT_TRUE(QTest::qWaitFor(running));
  EXPECT_EQ(state->text(), "Идёт передача данных");
  EXPECT_TRUE(state->isVisible());
  Accelerator(QChar(u'п'));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }));
  EXPECT_EQ(state->text(), "");

  Messages.AnswerNext(TMsgAnswer::Yes);
  Accelerator(QChar(u'в'));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Window->isVisible(); }));
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
}

}  // namespace
