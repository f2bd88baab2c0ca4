#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRecieverList;
struct TRecieverRec;
struct TRecieverSetting;

// One node of the configuration tree: its text and its children in order.
struct TTreeNode {
  std::string Text;
  TTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> Children;
  bool Expanded = false;  // its children are in view
  // On the caption node of a receiver's setting: that setting (the Folder of a
  // path item).
  const TRecieverSetting* Setting = nullptr;

  TTreeNode* Add(std::string text);
  int Count() const { return static_cast<int>(Children.size()); }
  TTreeNode* Child(int i) const { return Children[static_cast<std::size_t>(i)].get(); }
  // The text of the single child of a caption node ("" when it has none).
  std::string Value() const { return Children.empty() ? std::string() : Children[0]->Text; }
};

// The receiver list as the operator edits it: a root "Передача данных", the
// count node "Количество получателей", then one node "N Получатель" per
// receiver with its settings as caption/value pairs and three groups, as the
// table of receiver settings lays them out.
class TConfigTree {
 public:
  TTreeNode* Root() const { return FRoot.get(); }

  // Replaces every node with the receivers of the list.
  void BuildConfigTree(const TRecieverList& list);

  // Receiver node i (from 1): the root's child i; none for the count node or
  // beyond the last.
  TTreeNode* RecieverNode(int i) const;

  // Appends receiver node n holding the record's settings.
  void AddRecieverNode(int n, const TRecieverRec& rec);

  // The caption node of the setting of that key under receiver node i; none
  // for no such receiver or key.
  TTreeNode* SettingNode(int i, std::string_view key) const;
  // The text of that setting's value node; the receiver and key must exist.
  std::string& Value(int i, std::string_view key) const;

 private:
  std::unique_ptr<TTreeNode> FRoot;
};

// The text of a setting's tree item for the record's value.
std::string SettingText(const TRecieverSetting& setting, const TRecieverRec& rec);

// The receiver list rebuilt from the tree: records, staging folders, and every
// countdown restarted; SNV and FileSeq stay with the receiver numbers. Text
// that the editing left unreadable gives the defaults of a new receiver.
// A node text as a whole decimal integer; nothing when it is not one.
std::optional<int> IntegerOf(const std::string& text);

void ApplyConfigTree(const TConfigTree& tree, TRecieverList& list, const std::string& appPath);
