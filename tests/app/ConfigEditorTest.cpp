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
    Editor.Rebuild(list);
    Editor.SetConfigMode(true);
  }

  TTreeNode& Node(int reciever, std::initializer_list<int> path) {
    TTreeNode* node = Tree.RecieverNode(reciever);
    for (int i : path) node = node->Child(i);
    return *node;
  }
  // The value under caption child i of receiver n (or of its group).
  std::string Value(int n, std::initializer_list<int> path) { return Node(n, path).Value(); }
  TTreeNode& CountValue() { return *Tree.Root()->Child(0)->Child(0); }
  int ReceiverNodes() { return Tree.Root()->Count() - 1; }

  TConfigTree Tree;
  TGeneralOptions Options;
  TDataTypeCatalogue Types;
  TScriptedMessages Messages;
  TConfigEditor Editor{Tree, Options, Types, Messages};
};

TEST_F(ConfigEditorTest, RebuildExpandsTheRootAndSelectsAndShowsReceiverOne) {
  EXPECT_TRUE(Tree.Root()->Expanded);
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));
  EXPECT_EQ(Editor.Panel().EdEntry, "entry1");
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "1 Получатель (установить)");
}

TEST_F(ConfigEditorTest, EditedValuesAreCorrectedByTheirCaption) {
  struct TCase {
    std::initializer_list<int> Path;
    std::string Typed;
    std::string Stored;
  };
  const TCase cases[] = {
      {{5, 2}, "2,6", "3"},
      {{5, 2}, "abc", "0"},
      {{5, 2}, " -5 ", "5"},
      {{5, 2}, "2,5", "2"},
      {{5, 0}, ";1;2;", "1;2"},
      {{5, 0}, "1a", "0"},
      {{5, 0}, "", "0"},
      {{5, 0}, "7", "7"},
      {{5, 1}, "6", "0"},
      {{5, 1}, "5", "5"},
      {{5, 3}, "11", "-1"},
      {{5, 3}, "-1", "1"},
      {{5, 4}, "2", "0"},
      {{5, 4}, "1", "1"},
      {{5, 5}, "5", "0"},
      {{0}, "2", "0"},
      {{7, 0}, "1", "1"},
      {{1}, "25:00:00", "01:00:00"},
      {{1}, "00:00:00", "00:00:00"},
      {{1}, " 2:30:00 ", "2:30:00"},
      {{2}, "  dial up ", "dial up"},
      {{6, 1}, " [::1]:4040 ", "[::1]:4040"},  // an IPv6 host with its port
      {{6, 1}, "::1", "::1"},
      {{6, 3}, " секрет", "секрет"},
      {{6, 4}, "1", "1"},
      {{6, 4}, " -1 ", "1"},
      {{6, 4}, "2", "0"},
      {{6, 5}, "abc", "0"},
      {{6, 5}, "0,6", "1"},
      {{6, 6}, "2", "0"},
      {{6, 6}, " 0,6", "1"},
      {{6, 7}, " ca.pem ", "ca.pem"},
      {{6, 8}, "2", "2"},  // a fingerprint is text, not a flag
  };
  for (const TCase& c : cases) {
    TTreeNode& value = *Node(2, c.Path).Child(0);
    Editor.TreeSetEdited(&value, c.Typed);
    EXPECT_EQ(value.Text, c.Stored) << value.Parent->Text << " <- '" << c.Typed << "'";
  }
}

TEST_F(ConfigEditorTest, OnlyValueNodesAreEditableAndOnlyInConfigurationMode) {
  for (const char* text :
       {"Пароль", "Пассивный режим", "Временное имя файла", "Защищённое соединение (TLS)",
        "Файл сертификата ЦС", "Отпечаток сертификата (SHA-256)", "Передача данных", "Данные",
        "FTP настройки", "Ручной ввод параметров", "12 Получатель"}) {
    EXPECT_FALSE(TConfigEditor::CanEditNode(text)) << text;
  }
  EXPECT_TRUE(TConfigEditor::CanEditNode("host1"));

  Editor.TreeSetChanging(&Node(1, {6}));  // a group: no editing, but the menu
  EXPECT_TRUE(Editor.ReadOnly);
  EXPECT_TRUE(Editor.PopItemsEnabled);
  EXPECT_TRUE(Node(1, {6}).Expanded);
  TTreeNode& host = *Node(1, {6, 1}).Child(0);
  Editor.TreeSetChanging(&host);
  EXPECT_TRUE(Editor.TreeSetEditing(&host));
  for (int setting : {4, 5, 6, 7, 8}) {
    TTreeNode& value = *Node(1, {6, setting}).Child(0);
    Editor.TreeSetChanging(&value);
    EXPECT_TRUE(Editor.TreeSetEditing(&value)) << value.Parent->Text;
  }
  Editor.TreeSetChanging(&CountValue());
  EXPECT_FALSE(Editor.PopItemsEnabled);
  EXPECT_TRUE(Editor.TreeSetEditing(&CountValue()));

  Editor.SetConfigMode(false);
  Editor.TreeSetChanging(&host);
  EXPECT_FALSE(Editor.TreeSetEditing(&host));
  EXPECT_FALSE(Editor.PopItemsEnabled);
  EXPECT_EQ(Editor.Panel().EdFTPHost, "host1");  // the panel still follows
}

TEST_F(ConfigEditorTest, CountEditAddsDefaultReceiversOrRemovesTheLast) {
  Editor.TreeSetChanging(Tree.RecieverNode(3));
  Editor.TreeSetEdited(&CountValue(), "5");
  ASSERT_EQ(ReceiverNodes(), 5);
  EXPECT_EQ(Tree.RecieverNode(5)->Text, "5 Получатель");
  EXPECT_EQ(Value(4, {1}), "01:00:00");
  EXPECT_EQ(Value(4, {5, 5}), "4");
  EXPECT_EQ(Value(4, {0}), "0");
  EXPECT_EQ(Value(4, {6, 4}), "0");
  EXPECT_EQ(Value(4, {6, 5}), "1");
  EXPECT_EQ(Value(4, {6, 6}), "0");
  EXPECT_EQ(Value(4, {6, 7}), "");
  EXPECT_EQ(Value(4, {6, 8}), "");
  EXPECT_EQ(Value(3, {2}), "entry3");
  EXPECT_EQ(Editor.Panel().EdEntry, "entry1");

  Editor.TreeSetEdited(&CountValue(), "2");
  EXPECT_EQ(ReceiverNodes(), 2);
  EXPECT_EQ(Editor.Selected(), nullptr);  // receiver 3 was selected and is gone

  Editor.Panel().CheckFTPPassive = true;  // as clicked, not applied
  Editor.Panel().CheckFTPTempName = false;
  Editor.Panel().CheckFTPTls = true;
  Editor.Panel().EdFTPCAFile = "ca.pem";
  Editor.Panel().EdFTPFingerprint = "AB:CD";
  Editor.TreeSetEdited(&CountValue(), "0");
  EXPECT_EQ(ReceiverNodes(), 0);
  EXPECT_FALSE(Editor.Panel().CheckFTPPassive);
  EXPECT_TRUE(Editor.Panel().CheckFTPTempName);
  EXPECT_FALSE(Editor.Panel().CheckFTPTls);
  EXPECT_EQ(Editor.Panel().EdFTPCAFile, "");
  EXPECT_EQ(Editor.Panel().EdFTPFingerprint, "");
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "Получатель (установить)");
  EXPECT_FALSE(Editor.Panel().SButRecieverEnabled);
  EXPECT_EQ(Editor.Panel().EdEntry, "");

  Editor.TreeSetEdited(&CountValue(), "1000000");
  EXPECT_EQ(CountValue().Text, std::to_string(kMaxListCount));
  EXPECT_EQ(ReceiverNodes(), kMaxListCount);
}

TEST_F(ConfigEditorTest, MovingExchangesEveryValueAndFollowsTheReceiver) {
  Node(2, {6, 4}).Child(0)->Text = "1";
  Node(2, {6, 8}).Child(0)->Text = "AB:CD";
  Editor.TreeSetChanging(&Node(2, {6, 1}));
  Editor.PopUpClick();
  EXPECT_EQ(Value(1, {2}), "entry2");
  EXPECT_EQ(Value(1, {6, 1}), "host2");
  EXPECT_EQ(Value(1, {6, 4}), "1");
  EXPECT_EQ(Value(2, {6, 4}), "0");
  EXPECT_TRUE(Editor.Panel().CheckFTPPassive);
  EXPECT_EQ(Value(1, {6, 8}), "AB:CD");
  EXPECT_EQ(Value(2, {6, 8}), "");
  EXPECT_EQ(Editor.Panel().EdFTPFingerprint, "AB:CD");
  EXPECT_EQ(Value(1, {1}), "02:00:00");
  EXPECT_EQ(Value(2, {5, 2}), "1");
  EXPECT_EQ(Tree.RecieverNode(1)->Text, "1 Получатель");
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));
  EXPECT_EQ(Editor.Panel().EdEntry, "entry2");

  Editor.PopUpClick();  // beyond the first: nothing moves
  EXPECT_EQ(Value(1, {2}), "entry2");
  EXPECT_EQ(Value(2, {2}), "entry1");

  Editor.TreeSetChanging(Tree.RecieverNode(3));
  Editor.PopDownClick();
  EXPECT_EQ(Value(3, {2}), "entry3");
  EXPECT_FALSE(Editor.SwapRecievers(0, 1));
}

TEST_F(ConfigEditorTest, DeletingMovesTheLaterReceiversUp) {
  Editor.TreeSetChanging(&Node(2, {5}));
  Editor.PopDelClick();
  ASSERT_EQ(ReceiverNodes(), 2);
  EXPECT_EQ(CountValue().Text, "2");
  EXPECT_EQ(Tree.RecieverNode(2)->Text, "2 Получатель");
  EXPECT_EQ(Value(2, {2}), "entry3");
  EXPECT_EQ(Value(1, {2}), "entry1");
  EXPECT_EQ(Editor.Selected(), Tree.RecieverNode(1));

  Editor.DeleteReciever(7);
  EXPECT_EQ(ReceiverNodes(), 2);
  Editor.DeleteReciever(1);
  Editor.DeleteReciever(1);
  EXPECT_EQ(ReceiverNodes(), 0);
  EXPECT_EQ(Editor.Selected(), nullptr);
  EXPECT_EQ(Editor.Panel().SButRecieverCaption, "Получатель (установить)");
}

TEST_F(ConfigEditorTest, IntervalPickersNeverReachZeroAndDoNotWrap) {
  Editor.SetEditInterval(0, 0, TPart::Hours, 1);
  Editor.SecDownClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 1);
  EXPECT_EQ(Editor.Panel().FEditSeconds, 0);
  Editor.SetEditInterval(0, 1, TPart::Hours, 0);
  Editor.MinDownClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 1);  // 00:00:00 gives 00:01:00 again
  Editor.SetEditInterval(23, 0, TPart::Hours, 0);
  Editor.ChasUpClick();
  EXPECT_EQ(Editor.Panel().FEditHours, 23);
  Editor.SetEditInterval(1, 59, TPart::Hours, 30);
  Editor.MinUpClick();
  EXPECT_EQ(Editor.Panel().FEditMinutes, 59);
  EXPECT_EQ(Editor.Panel().FEditSeconds, 30);

  Editor.SetEditLine(1);
  Editor.LineDownClick();
  EXPECT_EQ(Editor.Panel().FEditLine, 1);
  Editor.SetEditPage(0);
  Editor.PageDownClick();
  Editor.PageDownClick();
  EXPECT_EQ(Editor.Panel().FEditPage, -1);
  EXPECT_EQ(LedText(Editor.Panel().FEditPage), "-1");
  EXPECT_EQ(LedText(5), "05");
}

TEST_F(ConfigEditorTest, ShowingAReceiverFillsThePanelAndAddsUnknownTypeLists) {
  TTreeNode& r2 = *Tree.RecieverNode(2);
  r2.Child(5)->Child(0)->Children[0]->Text = "3;4";
  r2.Child(5)->Child(3)->Children[0]->Text = "-1";
  r2.Child(5)->Child(1)->Children[0]->Text = "x";
  r2.Child(0)->Children[0]->Text = "1";
  r2.Child(6)->Child(4)->Children[0]->Text = "1";
  r2.Child(6)->Child(5)->Children[0]->Text = "0";
  r2.Child(6)->Child(6)->Children[0]->Text = "1";
  r2.Child(6)->Child(7)->Children[0]->Text = "ca.pem";
  r2.Child(6)->Child(8)->Children[0]->Text = "AB:CD";
  Editor.ShowReciever(2);
  const TRecieverPanel& p = Editor.Panel();
  ASSERT_EQ(Options.CBoxTypeData.size(), 3u);
  EXPECT_EQ(Options.CBoxTypeData[2], "3;4");
  EXPECT_EQ(p.CBoxTypeData, 2);
  EXPECT_EQ(p.CBoxParam, 11);
  EXPECT_EQ(p.CBoxRD, 0);
  EXPECT_TRUE(p.CheckSend);
  EXPECT_EQ(p.FEditHours, 2);
  EXPECT_EQ(p.FEditPage, 2);
  EXPECT_EQ(p.CBoxTypeParam, 4);
  EXPECT_TRUE(p.CheckFTPPassive);
  EXPECT_FALSE(p.CheckFTPTempName);
  EXPECT_TRUE(p.CheckFTPTls);
  EXPECT_EQ(p.EdFTPCAFile, "ca.pem");
  EXPECT_EQ(p.EdFTPFingerprint, "AB:CD");
  Editor.ShowReciever(1);  // the defaults come back from the tree
  EXPECT_FALSE(p.CheckFTPPassive);
  EXPECT_TRUE(p.CheckFTPTempName);
  EXPECT_FALSE(p.CheckFTPTls);
  EXPECT_EQ(p.EdFTPCAFile, "");
  EXPECT_EQ(p.EdFTPFingerprint, "");
  Editor.ShowReciever(2);
  EXPECT_EQ(Options.CBoxTypeData.size(), 3u);

  r2.Child(5)->Child(0)->Children[0]->Text = "17";
  Editor.ShowReciever(2);
  EXPECT_EQ(p.CBoxTypeData, 1);
  EXPECT_EQ(p.FEditLine, 17);
}

TEST_F(ConfigEditorTest, StoringAsksFirstThenWritesThePanelIntoTheNamedReceiver) {
  Editor.ShowReciever(3);
  TRecieverPanel& p = Editor.Panel();
  p.CheckSend = true;
  p.EdEntry = "Связь";
  p.EdFileReciever = "/mnt/in/day.txt";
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
  p.CheckFTP = true;
  p.EdFTPPswd = "pw";
  p.CheckFTPPassive = true;
  p.CheckFTPTempName = false;
  p.CheckFTPTls = true;
  p.EdFTPCAFile = "ЦС.pem";
  p.EdFTPFingerprint = "AB:CD";
  p.CheckHnd = true;

  Messages.AnswerNext(TMsgAnswer::No);
  Editor.SButRecieverClick();
  EXPECT_EQ(Value(3, {2}), "entry3");

  Messages.AnswerNext(TMsgAnswer::Yes);
  Editor.SButRecieverClick();
  ASSERT_EQ(Messages.Questions.size(), 2u);
  const auto& question = Messages.Questions[1];
  EXPECT_EQ(question.Text, "Изменить настройки 3 Получателя?");
  EXPECT_EQ(question.Title, "Подтверждение");
  EXPECT_EQ(question.Icon, TMsgIcon::Warning);
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(question.Default, TMsgAnswer::No);

  const std::vector<std::string> expected{"1", "00:05:07", "Связь", "/mnt/in/day.txt", ""};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Value(3, {i}), expected[static_cast<std::size_t>(i)]);
  const std::vector<std::string> data{"4", "3", "05", "-1", "1", "2"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Value(3, {5, i}), data[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Value(3, {6, 0}), "1");
  EXPECT_EQ(Value(3, {6, 1}), "host3");
  EXPECT_EQ(Value(3, {6, 3}), "pw");
  EXPECT_EQ(Value(3, {6, 4}), "1");
  EXPECT_EQ(Value(3, {6, 5}), "0");
  EXPECT_EQ(Value(3, {6, 6}), "1");
  EXPECT_EQ(Value(3, {6, 7}), "ЦС.pem");
  EXPECT_EQ(Value(3, {6, 8}), "AB:CD");
  EXPECT_EQ(Value(3, {7, 0}), "1");
  EXPECT_EQ(Value(2, {2}), "entry2");

  p.CBoxTypeData = 0;
  Editor.StoreReciever(3);
  EXPECT_EQ(Value(3, {5, 0}), "0");
}

}  // namespace
