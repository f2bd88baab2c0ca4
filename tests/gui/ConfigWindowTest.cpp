/*
 * Drives the main window in configuration mode with two receivers written to Zelvar.ini, and
 * checks how edits in the settings tree and in the panel change the tree and, after the question
 * on leaving, the file. SetUp writes the file, starts the window, keeps the file's bytes in
 * Original, switches pages and clicks the configuration button, so each test begins in
 * configuration mode with the file still unchanged. Tree values are read through Value and the
 * file through Stored. Messages takes scripted answers in the order the questions will be asked,
 * so each answer is queued before the click that asks it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

#include "config/IniCtrl.h"
#include "gui/WindowFixture.h"
#include "ui/widgets/LedNumber.h"

namespace {

// Two receivers on disk; the tests enter configuration mode by a click.
class ConfigWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    // Receiver 1 has a file name, and receiver 2 has FTP on with a host; every key not written
    // here is left for the program to default, which the FTP flag and TLS tests rely on.
    Dir.Write("Zelvar.ini",
              "[TransferSet]\r\nRecieverCount=2\r\n[1Reciever]\r\nEntryName=one\r\n"
              "FileName=a.txt\r\n[2Reciever]\r\nEntryName=two\r\nFTPEnabled=1\r\n"
              "FTPHost=ftp2\r\n");
    Start();
    // Read after Start, so Original is the file as it is on disk when configuration mode begins;
    // the Cancel and No tests compare the file with it byte for byte.
    Original = Dir.Read("Zelvar.ini");
    Find<QTabWidget>("MainPageControl")->setCurrentIndex(1);
    Click("SButConf");
  }

  std::string Stored(const std::string& section, const std::string& key) {
    TIniCtrl ini(Dir.Path());
    return ini.ReadString(section, key, "<none>");
  }
  // The item at the empty path has one child more than there are receivers: with SetUp's two
  // receivers childCount is 3, and this returns 2.
  int Receivers() { return Item({})->childCount() - 1; }

  std::string Original;
};

TEST_F(ConfigWindowTest, TheConfigurationButtonShowsTheTreePageAndMakesThePanelEditable) {
  EXPECT_EQ(Find<QTabWidget>("MainPageControl")->currentWidget()->objectName(), "PageTrans");
  EXPECT_TRUE(Find<QToolButton>("SButConf")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("SButSend")->isEnabled());
  EXPECT_TRUE(Find("EdEntry")->isEnabled());
  // No item has been clicked yet, so the store button's caption names receiver 1.
  EXPECT_EQ(Find<QPushButton>("SButReciever")->text(), "1 Получатель (установить)");
  // The LED digits are this grey while editing; the Yes-on-leaving test expects white once view
  // mode returns.
  EXPECT_EQ(Find<TLedNumber>("LedChas")->NumberForeColor(), QColor(54, 54, 54));
  EXPECT_EQ(Find("EdEntry")->toolTip(), "Имя соединения");
}

TEST_F(ConfigWindowTest, CountFromTwoToFourAppendsTwoDefaultReceivers) {
  // Raising the count from 2 to 4 appends receivers 3 and 4 with the defaults checked below, and
  // the panel stays on receiver 1, whose entry name is "one".
  EditItem(CountItem(), "4");
  ASSERT_EQ(Receivers(), 4);
  EXPECT_EQ(Item({4})->text(0), "4 Получатель");
  EXPECT_EQ(Value(3, "Interval"), "01:00:00");
  EXPECT_EQ(Value(3, "Send"), "0");
  EXPECT_EQ(Value(4, "ParamType"), "4");
  EXPECT_EQ(Find<QLineEdit>("EdEntry")->text(), "one");
}

TEST_F(ConfigWindowTest, ARecordTypedAsTwoCommaSixIsStoredAsThree) {
  // "2,6" is read with a comma as the decimal point and comes back as 3, so the fraction is not
  // simply cut off.
  EditItem(ValueItem(1, "DataPage"), "2,6");
  EXPECT_EQ(Value(1, "DataPage"), "3");
  // Leading and trailing semicolons are dropped from the list: ";1;2;" is kept as "1;2".
  EditItem(ValueItem(1, "DataType"), ";1;2;");
  EXPECT_EQ(Value(1, "DataType"), "1;2");
  // Captions are not edited in place.
  ClickItem(SettingItem(1, "DataPage"));
  QTest::keyClick(Tree(), Qt::Key_F2);
  // An in-place editor would be a QLineEdit inside the viewport, so finding none shows that F2
  // opened no editor.
  EXPECT_EQ(Tree()->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(ConfigWindowTest, MovingReceiverTwoUpExchangesItsValuesWithReceiverOne) {
  // The menu is opened on a group inside receiver 2, so the move has to find the receiver from
  // that group; the current item and the panel then follow the moved receiver to place 1.
  PickMenu(SettingItem(2, "FTPHost")->parent(), "PopUp");  // on its FTP group
  EXPECT_EQ(Value(1, "EntryName"), "two");
  EXPECT_EQ(Value(1, "FTPHost"), "ftp2");
  EXPECT_EQ(Value(2, "EntryName"), "one");
  EXPECT_EQ(Value(2, "PathName"), "a.txt");
  EXPECT_EQ(Tree()->currentItem(), Item({1}));
  EXPECT_EQ(Find<QLineEdit>("EdEntry")->text(), "two");
}

TEST_F(ConfigWindowTest, DeletingReceiverTwoOfThreeKeepsTheThirdAsTheNewSecond) {
  // Receiver 3 is named first so that, once receiver 2 is deleted, its values can be recognised in
  // place 2.
  EditItem(CountItem(), "3");
  EditItem(ValueItem(3, "EntryName"), "three");
  PickMenu(Item({2}), "PopDel");
  ASSERT_EQ(Receivers(), 2);
  EXPECT_EQ(CountItem()->text(0), "2");
  EXPECT_EQ(Item({2})->text(0), "2 Получатель");
  EXPECT_EQ(Value(2, "EntryName"), "three");
  EXPECT_EQ(Value(1, "EntryName"), "one");
}

TEST_F(ConfigWindowTest, ThePanelSetsTheSelectedReceiverAfterTheQuestion) {
  ClickItem(Item({2}));
  auto* entry = Find<QLineEdit>("EdEntry");
  entry->selectAll();
  Type(entry, "Модем");
  // Receiver 2 starts at 01:00:00, so one ChasUp and one SecUp give the stored 02:00:01.
  Click("ChasUp");
  Click("SecUp");
  Click("PageDown");
  Click("PageDown");
  Click("CheckHnd");
  auto* section = Find<QComboBox>("CBoxRD");
  section->setFocus();
  // Two Down keys move the section choice, and it is stored as DataRazdel 2.
  QTest::keyClick(section, Qt::Key_Down);
  QTest::keyClick(section, Qt::Key_Down);
  EXPECT_EQ(Find<TLedNumber>("LedPage")->Text(), "-1");

  Messages.AnswerNext(TMsgAnswer::Yes);
  // Only the receiver shown in the panel is written, so receiver 1 keeps "one".
  Click("SButReciever");
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(Messages.Questions[0].Text, "Изменить настройки 2 Получателя?");
  EXPECT_EQ(Value(2, "EntryName"), "Модем");
  EXPECT_EQ(Value(2, "Interval"), "02:00:01");
  EXPECT_EQ(Value(2, "DataRazdel"), "2");
  EXPECT_EQ(Value(2, "DataPage"), "-1");
  EXPECT_EQ(Value(2, "HndEnabled"), "1");
  EXPECT_EQ(Value(1, "EntryName"), "one");
}

TEST_F(ConfigWindowTest, TheFTPFlagBoxesFollowTheReceiverAndReachZelvarIni) {
  auto* passive = Find<QCheckBox>("CheckFTPPassive");
  auto* tempName = Find<QCheckBox>("CheckFTPTempName");
  ClickItem(Item({2}));
  EXPECT_TRUE(passive->isEnabled());
  EXPECT_FALSE(passive->isChecked());
  EXPECT_TRUE(tempName->isChecked());  // no keys in the file: temporary name on
  Click("CheckFTPPassive");
  Click("CheckFTPTempName");
  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButReciever");
  EXPECT_EQ(Value(2, "FTPPassive"), "1");
  EXPECT_EQ(Value(2, "FTPTempName"), "0");

  // Going to receiver 1 and back shows that the boxes are reloaded from each receiver's values
  // rather than kept as they were last clicked.
  ClickItem(Item({1}));
  EXPECT_FALSE(passive->isChecked());
  EXPECT_TRUE(tempName->isChecked());
  ClickItem(Item({2}));
  EXPECT_TRUE(passive->isChecked());
  EXPECT_FALSE(tempName->isChecked());

  Messages.AnswerNext(TMsgAnswer::Yes);
  // Receiver 1 never had these keys, yet Stored reads "0" and "1" for it, so leaving with Yes
  // writes them out for receiver 1 as well.
  Click("SButConf");
  EXPECT_FALSE(passive->isEnabled());
  EXPECT_EQ(Stored("2Reciever", "FTPPassive"), "1");
  EXPECT_EQ(Stored("2Reciever", "FTPTempName"), "0");
  EXPECT_EQ(Stored("1Reciever", "FTPPassive"), "0");
  EXPECT_EQ(Stored("1Reciever", "FTPTempName"), "1");
}

TEST_F(ConfigWindowTest, TheTlsBoxAndTheCertificateFieldsFollowTheReceiverAndReachZelvarIni) {
  // The value is only compared here, never parsed; it is longer than the field, which the cursor
  // check further down relies on.
  const QString fingerprint =
      "3F:A1:9C:55:0B:7E:D2:41:88:C6:1A:F0:93:2D:64:BE:07:5A:E9:13:C8:4F:76:22:D1:3B:A8:60:9E:F5:"
      "14:C7";
  auto* tls = Find<QCheckBox>("CheckFTPTls");
  auto* caFile = Find<QLineEdit>("EdFTPCAFile");
  auto* pinned = Find<QLineEdit>("EdFTPFingerprint");
  ClickItem(Item({2}));
  EXPECT_TRUE(tls->isEnabled());
  EXPECT_TRUE(pinned->isEnabled());
  EXPECT_FALSE(tls->isChecked());  // no keys in the file: plain FTP
  EXPECT_EQ(pinned->text(), "");
  Click("CheckFTPTls");
  // Typed as the operator types: a click gives the field the focus, the keys
  // go to whatever has it.
  for (auto [edit, text] : {std::pair{caFile, QString("ЦС станции.pem")}, {pinned, fingerprint}}) {
    // Click takes an object name as a C string; the ASSERT stops the loop when the click has not
    // moved the focus, since the keys would then go to another widget.
    Click(edit->objectName().toUtf8().constData());
    ASSERT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
    Type(QApplication::focusWidget(), text);
  }
  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButReciever");
  // The ticked TLS box is stored as FTPSecurity 1, and the CA file name with Cyrillic letters and
  // a space passes through unchanged.
  EXPECT_EQ(Value(2, "FTPSecurity"), "1");
  EXPECT_EQ(Value(2, "FTPCAFile"), "ЦС станции.pem");
  EXPECT_EQ(Value(2, "FTPFingerprint"), fingerprint);

  ClickItem(Item({1}));
  EXPECT_FALSE(tls->isChecked());
  EXPECT_EQ(pinned->text(), "");
  ClickItem(Item({2}));
  EXPECT_TRUE(tls->isChecked());
  EXPECT_EQ(pinned->text(), fingerprint);
  EXPECT_EQ(pinned->cursorPosition(), 0);  // longer than the field: its start in view

  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButConf");
  EXPECT_FALSE(tls->isEnabled());
  EXPECT_FALSE(pinned->isEnabled());
  EXPECT_EQ(Stored("2Reciever", "FTPSecurity"), "1");
  EXPECT_EQ(Stored("2Reciever", "FTPCAFile"), "ЦС станции.pem");
  EXPECT_EQ(Stored("2Reciever", "FTPFingerprint"), fingerprint.toStdString());
  // Receiver 1 had neither key in the file, yet Stored reads "0" and an empty fingerprint, so
  // these keys are written for it too.
  EXPECT_EQ(Stored("1Reciever", "FTPSecurity"), "0");
  EXPECT_EQ(Stored("1Reciever", "FTPFingerprint"), "");
}

TEST_F(ConfigWindowTest, TheSourceFilePickedInTheDialogBecomesTheReceiversSource) {
  Dir.Write("source/report.dat", "data");
  const QString source = QString::fromStdString(Dir.File("source/report.dat"));
  ClickItem(Item({1}));
  auto* edit = Find<QLineEdit>("EdFileSource");
  // ChooseNextFile scripts what the next file dialog returns, and FileDialogs counts the dialogs
  // opened.
  Messages.ChooseNextFile(source.toStdString());
  Click("SButFileSource");
  EXPECT_EQ(Messages.FileDialogs, 1);
  EXPECT_EQ(edit->text(), source);

  // std::nullopt scripts a cancelled dialog.
  Messages.ChooseNextFile(std::nullopt);
  Click("SButFileSource");
  EXPECT_EQ(edit->text(), source) << "a cancelled dialog changes nothing";
  Messages.ChooseNextFile(Dir.File("source"));
  Click("SButFileSource");
  EXPECT_EQ(edit->text(), source) << "a folder is no source file";

  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButReciever");
  EXPECT_EQ(Value(1, "SourcePathName"), source);
  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButConf");
  // The file keeps the chosen path in two keys, SourcePathName and SourceFileName, which joined
  // give back the full path; in the tree SourcePathName shows the full path.
  EXPECT_EQ(Stored("1Reciever", "SourcePathName") + Stored("1Reciever", "SourceFileName"),
            source.toStdString());
}

TEST_F(ConfigWindowTest, LeavingWithYesSavesTheEditsToZelvarIni) {
  EditItem(ValueItem(2, "EntryName"), "Связь");
  EditItem(CountItem(), "3");
  Messages.AnswerNext(TMsgAnswer::Yes);
  Click("SButConf");
  EXPECT_FALSE(Find<QToolButton>("SButConf")->isChecked());
  EXPECT_TRUE(Find<QToolButton>("SButSend")->isEnabled());
  EXPECT_FALSE(Find("EdEntry")->isEnabled());
  EXPECT_EQ(Find<TLedNumber>("LedChas")->NumberForeColor(), QColor(Qt::white));
  EXPECT_EQ(Stored("TransferSet", "RecieverCount"), "3");
  EXPECT_EQ(Stored("2Reciever", "EntryName"), "Связь");
  // Receiver 3, added through the count, is written with Interval "1:00:00", without the leading
  // zero the tree shows in "01:00:00".
  EXPECT_EQ(Stored("3Reciever", "Interval"), "1:00:00");
}

TEST_F(ConfigWindowTest, TheQuestionOnLeavingIsAskedOverTheConfigurationPage) {
  auto* pages = Find<QTabWidget>("MainPageControl");
  pages->setCurrentIndex(1);
  std::string pageAtTheQuestion;
  // OnQuestion runs while the question is being asked, so it records which page is current at that
  // moment.
  Messages.OnQuestion = [&](const auto&) {
    pageAtTheQuestion = pages->currentWidget()->objectName().toStdString();
  };
  Messages.AnswerNext(TMsgAnswer::No);
  Click("SButConf");
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(pageAtTheQuestion, "PageTrans");
}

TEST_F(ConfigWindowTest, InViewModeTheIndicatorsOnlyShowTheReceiversValues) {
  Messages.AnswerNext(TMsgAnswer::No);
  Click("SButConf");  // back to view mode
  auto* hours = Find<TLedNumber>("LedChas");
  const QString shown = hours->Text();
  // An upward step of 120, one wheel notch, at the LED's point (5,5); it is sent straight to the
  // widget, and the same event is sent again later in configuration mode.
  QWheelEvent wheel(QPointF(5, 5), hours->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(hours, &wheel);
  QTest::keyClick(hours, Qt::Key_Up);
  EXPECT_EQ(hours->Text(), shown);

  Click("SButConf");  // in configuration mode they step
  QApplication::sendEvent(hours, &wheel);
  EXPECT_NE(hours->Text(), shown);
}

TEST_F(ConfigWindowTest, LeavingWithCancelKeepsTheEditsAndTheMode) {
  EditItem(ValueItem(2, "EntryName"), "Связь");
  Messages.AnswerNext(TMsgAnswer::Cancel);
  Click("SButConf");
  EXPECT_TRUE(Find<QToolButton>("SButConf")->isChecked());
  EXPECT_TRUE(Find("EdEntry")->isEnabled());
  EXPECT_EQ(Value(2, "EntryName"), "Связь");
  // Cancel writes nothing and keeps configuration mode, so the file still equals Original.
  EXPECT_EQ(Dir.Read("Zelvar.ini"), Original);
  ClickItem(Item({2}));
  EditItem(ValueItem(2, "EntryName"), "again");  // still editable
  EXPECT_EQ(Value(2, "EntryName"), "again");
}

TEST_F(ConfigWindowTest, LeavingWithNoRestoresTheTreeAndLeavesTheFileUnchanged) {
  EditItem(ValueItem(2, "EntryName"), "Связь");
  EditItem(CountItem(), "5");
  Messages.AnswerNext(TMsgAnswer::No);
  Click("SButConf");
  EXPECT_EQ(Dir.Read("Zelvar.ini"), Original);
  // No drops every edit: the count goes from 5 back to the file's 2, and receiver 2's name back to
  // "two".
  EXPECT_EQ(Receivers(), 2);
  EXPECT_EQ(Value(2, "EntryName"), "two");
}

TEST_F(ConfigWindowTest, ExitInConfigurationModeAsksToApplyAndNoLeavesTheFileUnchanged) {
  EditItem(ValueItem(2, "EntryName"), "Связь");
  // Answers are taken in order: Yes to the exit question, then No to applying the configuration;
  // the window closes anyway and the file keeps "two".
  Messages.AnswerNext(TMsgAnswer::Yes);
  Messages.AnswerNext(TMsgAnswer::No);
  Click("SButExit");
  EXPECT_FALSE(Window->isVisible());
  ASSERT_EQ(Messages.Questions.size(), 2u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
  EXPECT_EQ(Messages.Questions[1].Text, "Применить новую конфигурацию?");
  // Unlike the question on leaving configuration mode, the apply question on exit offers no
  // Cancel.
  EXPECT_EQ(Messages.Questions[1].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Stored("2Reciever", "EntryName"), "two");
}

}  // namespace
