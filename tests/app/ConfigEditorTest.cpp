/*
 * Tests the configuration editor on a tree built from three receivers, with a scripted message
 * object that answers questions queued by AnswerNext and records them in Questions. Each test
 * starts in configuration mode and drives the editor through its handlers: selection, editing, the
 * pop-up moves and deletions, the interval pickers and the set button. The results are read back
 * from the tree's value nodes and the editor's panel. The helpers reach nodes by receiver number
 * and setting key.
 */
#include <gtest/gtest.h>

#include "app/ConfigEditor.h"
#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "data/DataTypeCatalogue.h"
#include "platform/DecimalSeparator.h"
#include "support/ScriptedMessages.h"

namespace {

using TPart = TConfigEditor::TIntervalPart;

// Three receivers whose values tell them apart: receiver N has the entry
// "entryN", the host "hostN", the interval 0N:00:00 and the record N.
class ConfigEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the decimal comma, typed text such as "2,6" reads as a fraction in the edit cases.
    SetDecimalSeparator(',');
    TRecieverList list;
    list.CreateRecievers(3);
    for (int n = 1; n <= 3; ++n) {
      TRecieverRec& rec = *list.Slot(n).Rec;
      rec.Transfer.EntryName = "entry" + std::to_string(n);
      rec.FTP.Host = "host" + std::to_string(n);
      rec.Transfer.Interval = std::chrono::hours(n);
      rec.Transfer.DataPage = n;
    }
    // Rebuild fills the tree from the list; configuration mode is switched on so that value nodes
    // can be edited.
    Editor.Rebuild(list);
    Editor.SetConfigMode(true);
  }

  // The caption node of a setting of receiver n.
  TTreeNode& Setting(int n, const char* key) { return *Tree.SettingNode(n, key); }
  std::string Value(int n, const char* key) { return Tree.Value(n, key); }
  // The receiver count's value is the first child of the root's first child.
  TTreeNode& CountValue() { return *Tree.Root()->Child(0)->Child(0); }
  // The root's first child is the count group, so the remaining children are the receivers.
  int ReceiverNodes() { return Tree.Root()->Count() - 1; }

  TConfigTree Tree;
  TGeneralOptions Options;
  TDataTypeCatalogue Types;
  TScriptedMessages Messages;
  TConfigEditor Editor{Tree, Options, Types, Messages};
};

// After Rebuild, the set button's caption carries the selected receiver's number.
TEST_F(ConfigEditorTest, RebuildExpandsTheRootAndSelectsAndShowsReceiverOne) {
  EXPECT_TRUE(Tree.Root()->Expanded);
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));
  EXPECT_EQ(Editor.Panel().Text("EntryName"), "entry1");
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "1 Получатель (установить)");
}

TEST_F(ConfigEditorTest, EditedValuesAreCorrectedByTheirCaption) {
  struct TCase {
    const char* Key;
    std::string Typed;
    std::string Stored;
  };
  // Each row types text into receiver 2's value node and gives the text expected to be stored.
  // Numbers are read with the comma and rounded ("2,6" gives 3, but "2,5" gives 2). A sign is
  // dropped (" -5 " gives 5). Values out of range fall back to a default ("6" in DataRazdel gives
  // 0, "11" in DataParam gives -1). Text keys are only trimmed.
  const TCase cases[] = {
      {"DataPage", "2,6", "3"},
      {"DataPage", "abc", "0"},
      {"DataPage", " -5 ", "5"},
      {"DataPage", "2,5", "2"},
      {"DataType", ";1;2;", "1;2"},
      {"DataType", "1a", "0"},
      {"DataType", "", "0"},
      {"DataType", "7", "7"},
      {"DataRazdel", "6", "0"},
      {"DataRazdel", "5", "5"},
      {"DataParam", "11", "-1"},
      {"DataParam", "-1", "1"},
      {"DataFileType", "2", "0"},
      {"DataFileType", "1", "1"},
      {"ParamType", "5", "0"},
      {"Send", "2", "0"},
      {"HndEnabled", "1", "1"},
      {"Interval", "25:00:00", "01:00:00"},
      {"Interval", "00:00:00", "00:00:00"},
      {"Interval", " 2:30:00 ", "2:30:00"},
      {"EntryName", "  dial up ", "dial up"},
      {"FTPHost", " [::1]:4040 ", "[::1]:4040"},  // an IPv6 host with its port
      {"FTPHost", "::1", "::1"},
      {"FTPP", " секрет", "секрет"},
      {"FTPPassive", "1", "1"},
      {"FTPPassive", " -1 ", "1"},
      {"FTPPassive", "2", "0"},
      {"FTPTempName", "abc", "0"},
      {"FTPTempName", "0,6", "1"},
      {"FTPSecurity", "2", "0"},
      {"FTPSecurity", " 0,6", "1"},
      {"FTPCAFile", " ca.pem ", "ca.pem"},
      {"FTPFingerprint", "2", "2"},  // a fingerprint is text, not a flag
  };
  for (const TCase& c : cases) {
    TTreeNode& value = *Setting(2, c.Key).Child(0);
    Editor.TreeSetEdited(&value, c.Typed);
    // The message names the setting's caption and the typed text, so a failing row can be found.
    EXPECT_EQ(value.Text, c.Stored) << value.Parent->Text << " <- '" << c.Typed << "'";
  }
}

TEST_F(ConfigEditorTest, OnlyValueNodesAreEditableAndOnlyInConfigurationMode) {
  for (const char* text :
       {"Пароль", "Пассивный режим", "Временное имя файла", "Защищённое соединение (TLS)",
        "Файл сертификата ЦС", "Отпечаток сертификата (SHA-256)", "Передача данных", "Данные",
        "FTP настройки", "Ручной ввод параметров", "12 Получатель"}) {
    // Captions, group names and receiver names are refused by their text alone; "host1" is
    // accepted as a value.
    EXPECT_FALSE(TConfigEditor::CanEditNode(text)) << text;
  }
  EXPECT_TRUE(TConfigEditor::CanEditNode("host1"));

  TTreeNode& group = *Setting(1, "FTPHost").Parent;
  Editor.TreeSetChanging(&group);  // a group: no editing, but the menu
  EXPECT_TRUE(Editor.ReadOnly);
  EXPECT_TRUE(Editor.PopItemsEnabled);
  EXPECT_TRUE(group.Expanded);
  TTreeNode& host = *Setting(1, "FTPHost").Child(0);
  Editor.TreeSetChanging(&host);
  EXPECT_TRUE(Editor.TreeSetEditing(&host));
  for (const char* key :
       {"FTPPassive", "FTPTempName", "FTPSecurity", "FTPCAFile", "FTPFingerprint"}) {
    TTreeNode& value = *Setting(1, key).Child(0);
    Editor.TreeSetChanging(&value);
    EXPECT_TRUE(Editor.TreeSetEditing(&value)) << value.Parent->Text;
  }
  // The count value can be edited, but selecting it turns the pop-up items off.
  Editor.TreeSetChanging(&CountValue());
  EXPECT_FALSE(Editor.PopItemsEnabled);
  EXPECT_TRUE(Editor.TreeSetEditing(&CountValue()));

  // Outside configuration mode no value can be edited, though selecting a node still updates the
  // panel.
  Editor.SetConfigMode(false);
  Editor.TreeSetChanging(&host);
  EXPECT_FALSE(Editor.TreeSetEditing(&host));
  EXPECT_FALSE(Editor.PopItemsEnabled);
  EXPECT_EQ(Editor.Panel().Text("FTPHost"), "host1");  // the panel still follows
}

TEST_F(ConfigEditorTest, CountEditAddsDefaultReceiversOrRemovesTheLast) {
  Editor.TreeSetChanging(Tree.RecieverNode(3));
  // Raising the count from 3 to 5 appends receivers 4 and 5 with default values, keeps receiver
  // 3's values, and leaves the panel on receiver 1.
  Editor.TreeSetEdited(&CountValue(), "5");
  ASSERT_EQ(ReceiverNodes(), 5);
  EXPECT_EQ(Tree.RecieverNode(5)->Text, "5 Получатель");
  EXPECT_EQ(Value(4, "Interval"), "01:00:00");
  EXPECT_EQ(Value(4, "ParamType"), "4");
  EXPECT_EQ(Value(4, "Send"), "0");
  EXPECT_EQ(Value(4, "FTPPassive"), "0");
  EXPECT_EQ(Value(4, "FTPTempName"), "1");
  EXPECT_EQ(Value(4, "FTPSecurity"), "0");
  EXPECT_EQ(Value(4, "FTPCAFile"), "");
  EXPECT_EQ(Value(4, "FTPFingerprint"), "");
  EXPECT_EQ(Value(3, "EntryName"), "entry3");
  EXPECT_EQ(Editor.Panel().Text("EntryName"), "entry1");

  // Lowering the count to 2 removes receiver 3 from the end, and with it the selection.
  Editor.TreeSetEdited(&CountValue(), "2");
  EXPECT_EQ(ReceiverNodes(), 2);
  EXPECT_EQ(Editor.Selected(), nullptr);  // receiver 3 was selected and is gone

  // These controls are changed on the panel only; setting the count to 0 must still bring them
  // back to their defaults.
  Editor.Panel().SetChecked("FTPPassive", true);  // as clicked, not applied
  Editor.Panel().SetChecked("FTPTempName", false);
  Editor.Panel().SetChecked("FTPSecurity", true);
  Editor.Panel().SetText("FTPCAFile", "ca.pem");
  Editor.Panel().SetText("FTPFingerprint", "AB:CD");
  Editor.TreeSetEdited(&CountValue(), "0");
  EXPECT_EQ(ReceiverNodes(), 0);
  EXPECT_FALSE(Editor.Panel().Checked("FTPPassive"));
  EXPECT_TRUE(Editor.Panel().Checked("FTPTempName"));
  EXPECT_FALSE(Editor.Panel().Checked("FTPSecurity"));
  EXPECT_EQ(Editor.Panel().Text("FTPCAFile"), "");
  EXPECT_EQ(Editor.Panel().Text("FTPFingerprint"), "");
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "Получатель (установить)");
  EXPECT_FALSE(Editor.Panel().SButRecieverEnabled);
  EXPECT_EQ(Editor.Panel().Text("EntryName"), "");

  // A count above the limit is clamped to kMaxListCount, both in the count's text and in the
  // number of receiver nodes.
  Editor.TreeSetEdited(&CountValue(), "1000000");
  EXPECT_EQ(CountValue().Text, std::to_string(kMaxListCount));
  EXPECT_EQ(ReceiverNodes(), kMaxListCount);
}

TEST_F(ConfigEditorTest, MovingExchangesEveryValueAndFollowsTheReceiver) {
  // Receiver 2 gets values that differ from the defaults, so the swap can be seen to carry the FTP
  // options and the fingerprint too.
  Setting(2, "FTPPassive").Child(0)->Text = "1";
  Setting(2, "FTPFingerprint").Child(0)->Text = "AB:CD";
  // Moving up from a node inside receiver 2 exchanges its values with receiver 1. The node
  // captions stay in place, and both the selection and the panel follow the moved receiver.
  Editor.TreeSetChanging(&Setting(2, "FTPHost"));
  Editor.PopUpClick();
  EXPECT_EQ(Value(1, "EntryName"), "entry2");
  EXPECT_EQ(Value(1, "FTPHost"), "host2");
  EXPECT_EQ(Value(1, "FTPPassive"), "1");
  EXPECT_EQ(Value(2, "FTPPassive"), "0");
  EXPECT_TRUE(Editor.Panel().Checked("FTPPassive"));
  EXPECT_EQ(Value(1, "FTPFingerprint"), "AB:CD");
  EXPECT_EQ(Value(2, "FTPFingerprint"), "");
  EXPECT_EQ(Editor.Panel().Text("FTPFingerprint"), "AB:CD");
  EXPECT_EQ(Value(1, "Interval"), "02:00:00");
  EXPECT_EQ(Value(2, "DataPage"), "1");
  EXPECT_EQ(Tree.RecieverNode(1)->Text, "1 Получатель");
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));
  EXPECT_EQ(Editor.Panel().Text("EntryName"), "entry2");

  // The receiver is now first, so moving it up again leaves the order unchanged.
  Editor.PopUpClick();  // beyond the first: nothing moves
  EXPECT_EQ(Value(1, "EntryName"), "entry2");
  EXPECT_EQ(Value(2, "EntryName"), "entry1");

  Editor.TreeSetChanging(Tree.RecieverNode(3));
  // Receiver 3 is the last one, so moving it down changes nothing; SwapRecievers also refuses
  // index 0.
  Editor.PopDownClick();
  EXPECT_EQ(Value(3, "EntryName"), "entry3");
  EXPECT_FALSE(Editor.SwapRecievers(0, 1));
}

TEST_F(ConfigEditorTest, DeletingMovesTheLaterReceiversUp) {
  // Deleting from a node inside receiver 2 renumbers receiver 3 as receiver 2, lowers the count to
  // 2 and selects receiver 1.
  Editor.TreeSetChanging(Setting(2, "DataType").Parent);  // inside receiver 2
  Editor.PopDelClick();
  ASSERT_EQ(ReceiverNodes(), 2);
  EXPECT_EQ(CountValue().Text, "2");
  EXPECT_EQ(Tree.RecieverNode(2)->Text, "2 Получатель");
  EXPECT_EQ(Value(2, "EntryName"), "entry3");
  EXPECT_EQ(Value(1, "EntryName"), "entry1");
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));

  // A number beyond the list is ignored; deleting receiver 1 twice empties the list and clears the
  // selection.
  Editor.DeleteReciever(7);
  EXPECT_EQ(ReceiverNodes(), 2);
  Editor.DeleteReciever(1);
  Editor.DeleteReciever(1);
  EXPECT_EQ(ReceiverNodes(), 0);
  EXPECT_EQ(Editor.Selected(), nullptr);
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "Получатель (установить)");
}

TEST_F(ConfigEditorTest, IntervalPickersNeverReachZeroAndDoNotWrap) {
  // An interval of 00:00:01 stepped down would reach zero, so the picker gives 00:01:00 instead.
  Editor.SetEditInterval(0, 0, TPart::Hours, 1);
  Editor.SecDownClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 1);
  EXPECT_EQ(Editor.Panel().FEditSeconds, 0);
  Editor.SetEditInterval(0, 1, TPart::Hours, 0);
  Editor.MinDownClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 1);  // 00:00:00 gives 00:01:00 again
  // Hours stop at 23 and minutes at 59 instead of wrapping, and the seconds are kept (30 stays
  // 30).
  Editor.SetEditInterval(23, 0, TPart::Hours, 0);
  Editor.ChasUpClick();
  EXPECT_EQ(Editor.Panel().FEditHours, 23);
  Editor.SetEditInterval(1, 59, TPart::Hours, 30);
  Editor.MinUpClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 59);
  EXPECT_EQ(Editor.Panel().FEditSeconds, 30);

  // The line picker stops at 1 going down. The page picker goes from 0 to -1 and stays at -1 on
  // the second click.
  Editor.SetEditLine(1);
  Editor.LineDownClick();
  EXPECT_EQ(Editor.Panel().FEditLine, 1);
  Editor.SetEditPage(0);
  Editor.PageDownClick();
  Editor.PageDownClick();
  EXPECT_EQ(Editor.Panel().FEditPage, -1);
  // LedText pads to two characters, so -1 shows as "-1" and 5 as "05".
  EXPECT_EQ(LedText(Editor.Panel().FEditPage), "-1");
  EXPECT_EQ(LedText(5), "05");
}

TEST_F(ConfigEditorTest, ShowingAReceiverFillsThePanelAndAddsUnknownTypeLists) {
  const std::pair<const char*, const char*> stored[] = {
      {"DataType", "3;4"},  {"DataParam", "-1"},     {"DataRazdel", "x"},
      {"Send", "1"},        {"FTPPassive", "1"},     {"FTPTempName", "0"},
      {"FTPSecurity", "1"}, {"FTPCAFile", "ca.pem"}, {"FTPFingerprint", "AB:CD"}};
  for (const auto& [key, text] : stored) Tree.Value(2, key) = text;
  Editor.ShowReciever(2);
  const TRecieverPanel& p = Editor.Panel();
  // The type list "3;4" was not in the options, so it is appended as the third entry, at index 2,
  // and selected.
  ASSERT_EQ(Options.CBoxTypeData.size(), 3u);
  EXPECT_EQ(Options.CBoxTypeData[2], "3;4");
  EXPECT_EQ(p.CBoxTypeData, 2);
  // Parameter -1 is shown as combo index 11, and the unreadable section "x" as index 0.
  EXPECT_EQ(p.CBoxParam, 11);
  EXPECT_EQ(p.CBoxRD, 0);
  EXPECT_TRUE(p.Checked("Send"));
  EXPECT_EQ(p.FEditHours, 2);
  EXPECT_EQ(p.FEditPage, 2);
  EXPECT_EQ(p.CBoxTypeParam, 4);
  EXPECT_TRUE(p.Checked("FTPPassive"));
  EXPECT_FALSE(p.Checked("FTPTempName"));
  EXPECT_TRUE(p.Checked("FTPSecurity"));
  EXPECT_EQ(p.Text("FTPCAFile"), "ca.pem");
  EXPECT_EQ(p.Text("FTPFingerprint"), "AB:CD");
  Editor.ShowReciever(1);  // the defaults come back from the tree
  EXPECT_FALSE(p.Checked("FTPPassive"));
  EXPECT_TRUE(p.Checked("FTPTempName"));
  EXPECT_FALSE(p.Checked("FTPSecurity"));
  EXPECT_EQ(p.Text("FTPCAFile"), "");
  EXPECT_EQ(p.Text("FTPFingerprint"), "");
  Editor.ShowReciever(2);
  // Showing "3;4" again finds the list added before and adds no copy.
  EXPECT_EQ(Options.CBoxTypeData.size(), 3u);

  // A single type number selects index 1 and puts the number into the line picker instead.
  Tree.Value(2, "DataType") = "17";
  Editor.ShowReciever(2);
  EXPECT_EQ(p.CBoxTypeData, 1);
  EXPECT_EQ(p.FEditLine, 17);
}

TEST_F(ConfigEditorTest, StoringAsksFirstThenWritesThePanelIntoTheNamedReceiver) {
  Editor.ShowReciever(3);
  TRecieverPanel& p = Editor.Panel();
  p.SetChecked("Send", true);
  p.SetText("EntryName", "Связь");
  p.SetText("PathName", "/mnt/in/day.txt");
  p.FEditHours = 0;
  p.FEditMinutes = 5;
  p.FEditSeconds = 7;
  p.CBoxTypeData = 1;
  p.FEditLine = 4;
  p.CBoxRD = 3;
  p.FEditPage = 5;
  p.CBoxParam = 11;
  p.CBoxTypeFile = 1;
  p.CBoxTypeParam = 2;
  p.SetChecked("FTPEnabled", true);
  p.SetText("FTPP", "pw");
  p.SetChecked("FTPPassive", true);
  p.SetChecked("FTPTempName", false);
  p.SetChecked("FTPSecurity", true);
  p.SetText("FTPCAFile", "ЦС.pem");
  p.SetText("FTPFingerprint", "AB:CD");
  p.SetChecked("HndEnabled", true);

  // The first question is answered No, so nothing is written to the tree.
  Messages.AnswerNext(TMsgAnswer::No);
  Editor.SButRecieverClick();
  EXPECT_EQ(Value(3, "EntryName"), "entry3");

  Messages.AnswerNext(TMsgAnswer::Yes);
  Editor.SButRecieverClick();
  ASSERT_EQ(Messages.Questions.size(), 2u);
  const auto& question = Messages.Questions[1];
  EXPECT_EQ(question.Text, "Изменить настройки 3 Получателя?");
  EXPECT_EQ(question.Title, "Подтверждение");
  EXPECT_EQ(question.Icon, TMsgIcon::Warning);
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(question.Default, TMsgAnswer::No);

  // Type index 1 stores the line picker's number (4) as DataType, parameter index 11 stores -1,
  // the page is written with two digits ("05"), and 0, 5 and 7 become 00:05:07.
  const std::pair<const char*, const char*> expected[] = {
      {"Send", "1"},          {"Interval", "00:05:07"},
      {"EntryName", "Связь"}, {"PathName", "/mnt/in/day.txt"},
      {"SourcePathName", ""}, {"DataType", "4"},
      {"DataRazdel", "3"},    {"DataPage", "05"},
      {"DataParam", "-1"},    {"DataFileType", "1"},
      {"ParamType", "2"}};
  for (const auto& [key, text] : expected) EXPECT_EQ(Value(3, key), text) << key;
  EXPECT_EQ(Value(3, "FTPEnabled"), "1");
  // FTPHost was not changed on the panel and keeps receiver 3's value; receiver 2 is left as it
  // was.
  EXPECT_EQ(Value(3, "FTPHost"), "host3");
  EXPECT_EQ(Value(3, "FTPP"), "pw");
  EXPECT_EQ(Value(3, "FTPPassive"), "1");
  EXPECT_EQ(Value(3, "FTPTempName"), "0");
  EXPECT_EQ(Value(3, "FTPSecurity"), "1");
  EXPECT_EQ(Value(3, "FTPCAFile"), "ЦС.pem");
  EXPECT_EQ(Value(3, "FTPFingerprint"), "AB:CD");
  EXPECT_EQ(Value(3, "HndEnabled"), "1");
  EXPECT_EQ(Value(2, "EntryName"), "entry2");

  // Type index 0 stores "0", whatever the line picker holds.
  p.CBoxTypeData = 0;
  Editor.StoreReciever(3);
  EXPECT_EQ(Value(3, "DataType"), "0");
}

}  // namespace
