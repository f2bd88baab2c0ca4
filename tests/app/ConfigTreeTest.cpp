/*
 * Checks the round trip between the receiver list and the editable configuration tree.
 * BuildConfigTree lays each receiver out as caption nodes, each with a single child that holds the
 * value as text. ApplyConfigTree parses those texts back into the list, sets its countdowns and
 * creates send folders under a given path. TwoRecievers supplies one fully set receiver and one
 * left at defaults, so each test sees both kinds of value. Edits are made by rewriting a value
 * node's Text directly before applying.
 */
#include <gtest/gtest.h>

#include "app/ConfigTree.h"
#include "config/RecieverList.h"
#include "platform/FileSystem.h"
#include "support/RecieverSlots.h"
#include "support/TempDir.h"

namespace {

using std::chrono::seconds;

// Receiver 1 gets a non-default value in every field the tree shows; receiver 2 keeps the defaults
// apart from a 30 second interval. SNV is set to 11 and 22 to show which slot per-slot columns
// stay with.
TRecieverList TwoRecievers() {
  TRecieverList list;
  list.CreateRecievers(2);
  TRecieverRec& a = *list.Slot(1).Rec;
  a.SendEnabled = true;
  // 2 h 5 min 9 s is 7200 + 300 + 9 = 7509 seconds, shown in the tree as "02:05:09" and expected
  // back as the countdown.
  a.Transfer.Interval = seconds(2 * 3600 + 5 * 60 + 9);
  a.Transfer.EntryName = "Модем УУН";
  // The folder keeps its trailing slash, so the tree shows folder and name joined as
  // "/mnt/отчёты/day.txt", and apply splits them back.
  a.Transfer.PathName = "/mnt/отчёты/";
  a.Transfer.FileName = "day.txt";
  a.Transfer.SourcePathName = "/srv/";
  a.Transfer.SourceFileName = "ready file.dat";
  a.Transfer.DataType = "1;2";
  a.Transfer.DataRazdel = 4;
  a.Transfer.DataPage = -1;
  a.Transfer.DataParam = -1;
  a.Transfer.DataFileType = 1;
  a.ParamType = 2;
  a.FTPEnabled = true;
  // In order: host, user, a password with spaces, passive on, temporary name off, security 1, CA
  // file and fingerprint.
  a.FTP = {"10.0.0.5", "оператор", " пароль ", true, false, 1, "ЦС станции.pem", "AB:CD:EF"};
  a.HndEnabled = true;
  list.Slot(2).Rec->Transfer.Interval = seconds(30);
  SetColumn(list, &TRecieverSlot::SNV, {11, 22});
  return list;
}

// Captions of a node's direct children, in order.
std::vector<std::string> Texts(const TTreeNode& node) {
  std::vector<std::string> texts;
  for (const auto& child : node.Children) texts.push_back(child->Text);
  return texts;
}

}  // namespace

TEST(ConfigTreeTest, BuildLaysOutEveryReceiverAsCaptionValuePairsInFixedOrder) {
  TConfigTree tree;
  tree.BuildConfigTree(TwoRecievers());
  const TTreeNode& root = *tree.Root();
  EXPECT_EQ(root.Text, "Передача данных");
  EXPECT_EQ(Texts(root),
            (std::vector<std::string>{"Количество получателей", "1 Получатель", "2 Получатель"}));
  // Value() reads the single child under a caption node; the count node is the first root child.
  EXPECT_EQ(root.Child(0)->Value(), "2");

  const TTreeNode& first = *tree.RecieverNode(1);
  EXPECT_EQ(Texts(first),
            (std::vector<std::string>{"Пересылать", "Интервал передачи(чч:мм:сс)", "Имя соединения",
                                      "Файл получателя", "Источник", "Данные", "FTP настройки",
                                      "Ручной ввод параметров"}));
  std::vector<std::string> values;
  // Only the first five children are plain values; children 5 to 7 are groups.
  for (int i = 0; i < 5; ++i) values.push_back(first.Child(i)->Value());
  EXPECT_EQ(values, (std::vector<std::string>{"1", "02:05:09", "Модем УУН", "/mnt/отчёты/day.txt",
                                              "/srv/ready file.dat"}));
  const TTreeNode& data = *first.Child(5);
  // ParamType belongs to the record, not to Transfer, yet it is shown as the last row of the data
  // group.
  EXPECT_EQ(Texts(data), (std::vector<std::string>{"Тип данных", "Раздел", "Запись №", "Параметр",
                                                   "Тип файла данных", "Тип параметров"}));
  values.clear();
  for (int i = 0; i < 6; ++i) values.push_back(data.Child(i)->Value());
  EXPECT_EQ(values, (std::vector<std::string>{"1;2", "4", "-1", "-1", "1", "2"}));
  const TTreeNode& ftp = *first.Child(6);
  EXPECT_EQ(Texts(ftp), (std::vector<std::string>{
                            "Использовать FTP", "Сервер", "Пользователь", "Пароль",
                            "Пассивный режим", "Временное имя файла", "Защищённое соединение (TLS)",
                            "Файл сертификата ЦС", "Отпечаток сертификата (SHA-256)"}));
  // The password is shown as stored, spaces included.
  EXPECT_EQ(ftp.Child(3)->Value(), " пароль ");
  // Flags show as "1" or "0".
  EXPECT_EQ(ftp.Child(4)->Value(), "1");
  EXPECT_EQ(ftp.Child(5)->Value(), "0");
  EXPECT_EQ(ftp.Child(6)->Value(), "1");
  EXPECT_EQ(ftp.Child(7)->Value(), "ЦС станции.pem");
  EXPECT_EQ(ftp.Child(8)->Value(), "AB:CD:EF");
  // Receiver 2 shows the defaults: passive off, temporary name on, security 0, and an empty CA
  // file and fingerprint.
  const TTreeNode& defaultFtp = *tree.RecieverNode(2)->Child(6);
  EXPECT_EQ(defaultFtp.Child(4)->Value(), "0");
  EXPECT_EQ(defaultFtp.Child(5)->Value(), "1");
  EXPECT_EQ(defaultFtp.Child(6)->Value(), "0");
  EXPECT_EQ(defaultFtp.Child(7)->Value(), "");
  EXPECT_EQ(defaultFtp.Child(8)->Value(), "");
  // Manual input is a group whose first row is its own on/off switch.
  EXPECT_EQ(first.Child(7)->Child(0)->Text, "Пересылать");
  EXPECT_EQ(first.Child(7)->Child(0)->Value(), "1");
  EXPECT_EQ(tree.RecieverNode(2)->Child(1)->Value(), "00:00:30");
  // Receiver numbers start at 1, and numbers outside 1 to the count give null.
  EXPECT_EQ(tree.RecieverNode(0), nullptr);
  EXPECT_EQ(tree.RecieverNode(3), nullptr);
}

TEST(ConfigTreeTest, ApplyReadsTheTreeBackIntoRecordsFoldersAndCountdowns) {
  TTempDir dir;
  TRecieverList list = TwoRecievers();
  SetColumn(list, &TRecieverSlot::FileSeq, {3, 4});
  // Countdown 1 on the source list does not come back: apply sets each countdown from the
  // interval.
  SetColumn(list, &TRecieverSlot::Countdown, {1, 1});
  TConfigTree tree;
  tree.BuildConfigTree(list);
  TRecieverList applied = TwoRecievers();
  SetColumn(applied, &TRecieverSlot::FileSeq, {3, 4});
  // Applied onto a separate list, so each field of the record that matches must have come through
  // the tree's text.
  ApplyConfigTree(tree, applied, dir.Path());

  ASSERT_EQ(applied.Count(), 2);
  const TRecieverRec& a = *applied.Slot(1).Rec;
  const TRecieverRec& b = *list.Slot(1).Rec;
  EXPECT_EQ(a.SendEnabled, b.SendEnabled);
  EXPECT_EQ(a.Transfer.Interval, b.Transfer.Interval);
  EXPECT_EQ(a.Transfer.EntryName, b.Transfer.EntryName);
  // The joined path is split back into the folder, with its trailing slash, and the file name.
  EXPECT_EQ(a.Transfer.PathName, "/mnt/отчёты/");
  EXPECT_EQ(a.Transfer.FileName, "day.txt");
  EXPECT_EQ(a.Transfer.SourcePathName, "/srv/");
  EXPECT_EQ(a.Transfer.SourceFileName, "ready file.dat");
  EXPECT_EQ(a.Transfer.DataType, "1;2");
  EXPECT_EQ(a.Transfer.DataRazdel, 4);
  EXPECT_EQ(a.Transfer.DataPage, -1);
  EXPECT_EQ(a.Transfer.DataParam, -1);
  EXPECT_EQ(a.Transfer.DataFileType, 1);
  EXPECT_EQ(a.ParamType, 2);
  EXPECT_TRUE(a.FTPEnabled);
  EXPECT_EQ(a.FTP.Host, "10.0.0.5");
  EXPECT_EQ(a.FTP.User, "оператор");
  EXPECT_EQ(a.FTP.Pswd, " пароль ");
  EXPECT_TRUE(a.FTP.Passive);
  EXPECT_FALSE(a.FTP.TempName);
  EXPECT_FALSE(applied.Slot(2).Rec->FTP.Passive);
  EXPECT_TRUE(applied.Slot(2).Rec->FTP.TempName);
  EXPECT_EQ(a.FTP.Security, 1);
  EXPECT_EQ(a.FTP.CAFile, "ЦС станции.pem");
  EXPECT_EQ(a.FTP.Fingerprint, "AB:CD:EF");
  EXPECT_EQ(applied.Slot(2).Rec->FTP.Security, 0);
  EXPECT_EQ(applied.Slot(2).Rec->FTP.CAFile, "");
  EXPECT_EQ(applied.Slot(2).Rec->FTP.Fingerprint, "");
  EXPECT_TRUE(a.HndEnabled);
  // Each countdown restarts at its interval in seconds: 7509 for 02:05:09, and 30.
  EXPECT_EQ(Column(applied, &TRecieverSlot::Countdown), (std::vector<int>{7509, 30}));
  // SNV and FileSeq are not in the tree and keep the values already in the target list.
  EXPECT_EQ(Column(applied, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{11, 22}));
  EXPECT_EQ(Column(applied, &TRecieverSlot::FileSeq), (std::vector<std::uint8_t>{3, 4}));
  // Apply creates a Send folder for each receiver number under the given path; the check is on
  // number 2.
  EXPECT_TRUE(DirectoryExists(dir.File("Send/2/")));
}

TEST(ConfigTreeTest, ApplyFollowsTheCountAndReadsEditedTextLeniently) {
  TTempDir dir;
  TRecieverList list = TwoRecievers();
  TConfigTree tree;
  tree.BuildConfigTree(list);
  TTreeNode& second = *tree.RecieverNode(2);
  second.Child(0)->Children[0]->Text = "0,6";            // rounds to 1
  second.Child(1)->Children[0]->Text = "00:00:00";       // valid: countdown 0
  second.Child(3)->Children[0]->Text = "name only";      // no folder part
  second.Child(6)->Child(0)->Children[0]->Text = "да";   // no number: off
  second.Child(6)->Child(5)->Children[0]->Text = "да";   // off too, whatever the default
  second.Child(6)->Child(6)->Children[0]->Text = "0,6";  // rounds to 1: TLS
  second.Child(5)->Child(5)->Children[0]->Text = "x";    // no integer: the default
  ApplyConfigTree(tree, list, dir.Path());
  const TRecieverRec& b = *list.Slot(2).Rec;
  EXPECT_TRUE(b.SendEnabled);
  EXPECT_EQ(list.Slot(2).Countdown, 0);
  // With no slash, the whole text is the file name and the folder is empty.
  EXPECT_EQ(b.Transfer.PathName, "");
  EXPECT_EQ(b.Transfer.FileName, "name only");
  EXPECT_FALSE(b.FTPEnabled);
  EXPECT_FALSE(b.FTP.TempName);
  EXPECT_EQ(b.FTP.Security, 1);
  // 4 is the default that replaces the unparseable "x".
  EXPECT_EQ(b.ParamType, 4);

  // Fewer receivers: the slots go from the end, SNV keeps its values by number.
  tree.Root()->Child(0)->Children[0]->Text = "1";
  // The tree still holds two receiver nodes; the count value alone decides how many slots remain.
  ApplyConfigTree(tree, list, dir.Path());
  EXPECT_EQ(list.Count(), 1);
  // Slot 2 went, taking its 22, and slot 1 keeps 11.
  EXPECT_EQ(Column(list, &TRecieverSlot::SNV), (std::vector<std::uint8_t>{11}));

  tree.Root()->Child(0)->Children[0]->Text = "0";
  ApplyConfigTree(tree, list, dir.Path());
  EXPECT_EQ(list.Count(), 0);
  // The countdown column empties along with the slots.
  EXPECT_TRUE(Column(list, &TRecieverSlot::Countdown).empty());
}

// Leaving configuration with "Да" rebuilds every receiver from the tree: a
// stored value the program cannot use comes back as it was.
TEST(ConfigTree, UnusableStoredValuesPassThroughTheTreeUnchanged) {
  TTempDir dir;
  TRecieverList list = TwoRecievers();
  TRecieverRec& a = *list.Slot(1).Rec;
  // These values lie outside the ranges the other tests use, yet build writes each as text and
  // apply reads it back unchanged, with no clamping.
  a.ParamType = 7;
  a.Transfer.DataRazdel = 9;
  a.Transfer.DataParam = 12;
  a.Transfer.DataFileType = 6;
  a.FTP.Security = 2;
  TConfigTree tree;
  tree.BuildConfigTree(list);
  TRecieverList applied = TwoRecievers();
  ApplyConfigTree(tree, applied, dir.Path());
  const TRecieverRec& b = *applied.Slot(1).Rec;
  EXPECT_EQ(b.ParamType, 7);
  EXPECT_EQ(b.Transfer.DataRazdel, 9);
  EXPECT_EQ(b.Transfer.DataParam, 12);
  EXPECT_EQ(b.Transfer.DataFileType, 6);
  EXPECT_EQ(b.FTP.Security, 2);
}
