/*
 * Drives the main form through configuration mode against a real ini file in a temporary folder,
 * with scripted answers to its questions. Each test starts from the same edited state made in
 * SetUp, then leaves by Yes, No or Cancel, by closing the program, or with the file made
 * read-only. It then checks the file, the receiver tree, the log and the questions asked. Answers
 * are queued with AnswerNext before the call that asks, and are used in the order the form asks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/ZelvarForm.h"
#include "config/IniCtrl.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace {

// A program folder with two receivers; the tests enter configuration mode,
// change the entry of receiver 2 and add a third, then leave one way or another.
class ConfigModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("Zelvar.ini",
              "[TransferSet]\r\nRecieverCount=2\r\n[1Reciever]\r\nEntryName=one\r\n"
              "[2Reciever]\r\nEntryName=two\r\n");
    Form.FormCreate();
    // Captured after FormCreate, so anything the form writes on start is part of the baseline that
    // the No, Cancel and failure tests compare against.
    Original = Dir.Read("Zelvar.ini");
    // Passing true enters configuration mode; every test leaves by passing false or by closing.
    Form.SButConfClick(true);
    // Child 2 of a receiver node is its entry name, and its Child(0) holds the editable value. The
    // next edit sets the first root child, the receiver count, to 3, which grows the tree before
    // anything is saved.
    TTreeNode& entry = *Form.TreeSet().RecieverNode(2)->Child(2)->Child(0);
    Form.Editor().TreeSetChanging(&entry);
    Form.Editor().TreeSetEdited(&entry, "changed");
    Form.Editor().TreeSetEdited(Form.TreeSet().Root()->Child(0)->Child(0), "3");
  }

  std::string Stored(const std::string& section, const std::string& key) {
    TIniCtrl ini(Dir.Path());
    return ini.ReadString(section, key, "<none>");
  }
  bool Logged(const std::string& tail) {
    // Matched on the line's end, so whatever precedes the message in a log line is ignored.
    for (const auto& line : Form.LBLog().Lines()) {
      if (line.ends_with(tail)) return true;
    }
    return false;
  }

  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  // Declared after Dir, Dispatcher and Messages, so they are built before the form that receives
  // them and, since members are destroyed in reverse order, outlive it.
  TZelvarForm Form{Dispatcher, Messages, Dir.Path()};
  std::string Original;
};

TEST_F(ConfigModeTest, EnteringMakesTheTreeAndPanelEditable) {
  const TConfigEditor& editor = Form.Editor();
  EXPECT_TRUE(Form.ConfigMode());
  EXPECT_TRUE(editor.Panel().EditMode);
  EXPECT_TRUE(editor.PopupAttached);
  // Entering asks nothing; only leaving asks.
  EXPECT_TRUE(Messages.Questions.empty());
}

TEST_F(ConfigModeTest, LeavingWithYesAppliesSavesLogsAndRebuilds) {
  Messages.AnswerNext(TMsgAnswer::Yes);
  Form.SButConfClick(false);
  ASSERT_EQ(Messages.Questions.size(), 1u);
  const auto& q = Messages.Questions[0];
  EXPECT_EQ(q.Text, "Применить новую конфигурацию?");
  EXPECT_EQ(q.Title, "Подтверждение");
  EXPECT_EQ(q.Icon, TMsgIcon::Warning);
  // Three buttons here, because Cancel on this path keeps configuration mode, as the Cancel test
  // shows.
  EXPECT_EQ(q.Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(q.Default, TMsgAnswer::No);

  EXPECT_FALSE(Form.ConfigMode());
  EXPECT_FALSE(Form.Editor().PopupAttached);
  EXPECT_EQ(Stored("TransferSet", "RecieverCount"), "3");
  EXPECT_EQ(Stored("2Reciever", "EntryName"), "changed");
  // The third receiver was never given values, so it is saved with the defaults: a one hour
  // interval written as "1:00:00".
  EXPECT_EQ(Stored("3Reciever", "Interval"), "1:00:00");
  EXPECT_EQ(Form.Recievers().Count(), 3);
  EXPECT_TRUE(Logged(" Изменение конфигурации."));
  // After the rebuild the selection moves to the first receiver node.
  EXPECT_EQ(Form.Editor().Selected(), Form.TreeSet().RecieverNode(1));
}

TEST_F(ConfigModeTest, LeavingWithNoReloadsTheFileAndLeavesItUnchanged) {
  Messages.AnswerNext(TMsgAnswer::No);
  Form.SButConfClick(false);
  EXPECT_EQ(Dir.Read("Zelvar.ini"), Original);
  // Root children are the count node plus one per receiver, so 3 means the reload dropped the
  // third receiver added in the tree.
  EXPECT_EQ(Form.TreeSet().Root()->Count(), 3);
  EXPECT_EQ(Form.TreeSet().RecieverNode(2)->Child(2)->Value(), "two");
  EXPECT_FALSE(Logged(" Изменение конфигурации."));
}

TEST_F(ConfigModeTest, LeavingWithCancelStaysInConfigurationModeWithTheEdits) {
  Messages.AnswerNext(TMsgAnswer::Cancel);
  Form.SButConfClick(false);
  EXPECT_TRUE(Form.ConfigMode());
  EXPECT_TRUE(Form.Editor().Panel().EditMode);
  EXPECT_TRUE(Form.Editor().PopupAttached);
  // 4 is the count node plus three receivers: the tree keeps the receiver added by the count edit.
  EXPECT_EQ(Form.TreeSet().Root()->Count(), 4);
  EXPECT_EQ(Form.TreeSet().RecieverNode(2)->Child(2)->Value(), "changed");
  EXPECT_EQ(Dir.Read("Zelvar.ini"), Original);
}

// Applying runs inside a window handler: a save that fails shows its text and
// skips the rest, so the log never reports a change that is not in the file,
// and a close that was to apply it does not happen.
TEST_F(ConfigModeTest, AConfigurationThatCannotBeSavedIsShownAndNeitherLoggedNorClosedOn) {
  ::chmod(Dir.File("Zelvar.ini").c_str(), 0444);
  // Both failed saves are expected to report this same text.
  const std::string failure = "Unable to write to " + Dir.File("Zelvar.ini");

  Messages.AnswerNext(TMsgAnswer::Yes);  // close the program
  Messages.AnswerNext(TMsgAnswer::Yes);  // apply the configuration
  bool closes = false;                   // as the window holds it until the answer comes
  // The first answer agrees to close and the second to apply; the failed save makes the query
  // return false.
  Form.RunHandler([&] { closes = Form.FormCloseQuery(); });
  EXPECT_FALSE(closes);
  EXPECT_EQ(Messages.Errors, std::vector<std::string>{failure});
  EXPECT_TRUE(Form.ConfigMode()) << "the edits stay for another try";

  Messages.AnswerNext(TMsgAnswer::Yes);  // leave configuration mode applying
  Form.RunHandler([&] { Form.SButConfClick(false); });
  // The second try fails the same way and adds a second copy of the text.
  EXPECT_EQ(Messages.Errors, (std::vector<std::string>{failure, failure}));
  EXPECT_FALSE(Logged(" Изменение конфигурации."));
  // The read-only file still holds the baseline.
  EXPECT_EQ(Dir.Read("Zelvar.ini"), Original);
}

TEST_F(ConfigModeTest, ClosingInConfigurationModeAsksYesOrNoAfterTheCloseQuestion) {
  struct TCase {
    TMsgAnswer Apply;
    std::string Entry;
  };
  // No goes first, so the file still holds "two"; Yes then writes the edited "changed".
  for (const TCase& c : {TCase{TMsgAnswer::No, "two"}, TCase{TMsgAnswer::Yes, "changed"}}) {
    Messages.AnswerNext(TMsgAnswer::Yes);
    Messages.AnswerNext(c.Apply);
    // The close is allowed whether the configuration is applied or discarded.
    EXPECT_TRUE(Form.FormCloseQuery());
    const auto& q = Messages.Questions.back();
    EXPECT_EQ(q.Text, "Применить новую конфигурацию?");
    // Only Yes and No here: closing offers no way to stay in configuration mode.
    EXPECT_EQ(q.Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(q.Default, TMsgAnswer::No);
    EXPECT_EQ(Stored("2Reciever", "EntryName"), c.Entry);
    // Back to the edited state for the next answer.
    TTreeNode& entry = *Form.TreeSet().RecieverNode(2)->Child(2)->Child(0);
    Form.Editor().TreeSetEdited(&entry, "changed");
  }
  Messages.AnswerNext(TMsgAnswer::No);
  // Answering No to the close question makes the query return false.
  EXPECT_FALSE(Form.FormCloseQuery());
}

}  // namespace
