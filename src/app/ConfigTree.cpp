/*
 * Converts between the receiver records and the tree the operator edits. Building walks each
 * receiver's setting groups and adds, per setting, a caption node that points at its setting and
 * one value child holding the value as text (ItemText). ApplyConfigTree walks the same caption
 * nodes (ForEachSettingNode) and parses each value back into a fresh default record (ReadItem).
 * Nodes are matched by their Setting pointer, not by caption text. Each field is reached through
 * setting.Field(rec), a variant of pointers, and std::get throws std::bad_variant_access when a
 * setting's text kind names another field type.
 */
#include "app/ConfigTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <variant>

#include "config/RecieverList.h"
#include "config/RecieverSettings.h"
#include "platform/DateTimeText.h"
#include "platform/NumberText.h"

namespace {

constexpr const char* kRoot = "Передача данных";
constexpr const char* kCount = "Количество получателей";
constexpr const char* kReciever = " Получатель";

// Hours are taken modulo 100 to stay two digits: 90061 s gives 25:01:01, while 360000 s (100
// hours) gives 00:00:00.
std::string IntervalText(std::chrono::seconds interval) {
  const long long total = interval.count();
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600 % 100, total / 60 % 60,
                total % 60);
  return text;
}

// A flag value read as a number, rounded; text that is no number is false.
bool FlagOf(const std::string& text) { return std::nearbyint(StrToFloatDef(text, 0.0)) != 0; }

// Folder part up to and including the last separator, and the rest.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // Both separators count, and the last one found splits: "/data/in/a.txt" gives "/data/in/" and
  // "a.txt"; "a.txt" gives "" and "a.txt".
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return {std::string(), path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// A reference into rec, so callers can read or assign the field; the setting must hold a string
// field.
std::string& TextField(const TRecieverSetting& setting, TRecieverRec& rec) {
  return *std::get<std::string*>(setting.Field(rec));
}

// The text of an item as the tree shows the record's value.
std::string ItemText(const TSettingItem& item, TRecieverRec& rec) {
  const TRecieverSetting& setting = *item.Setting;
  // The record is non-const only because Field needs it; callers hand in a copy. A Folder item
  // shows its folder and file settings joined into one value, which ReadItem splits back with
  // SplitPath.
  switch (setting.Text) {
    case TTreeText::Flag:
      return *std::get<bool*>(setting.Field(rec)) ? "1" : "0";
    case TTreeText::Mode:
    case TTreeText::Number:
      return std::to_string(*std::get<int*>(setting.Field(rec)));
    case TTreeText::Time:
      return IntervalText(*std::get<std::chrono::seconds*>(setting.Field(rec)));
    case TTreeText::Folder:
      return TextField(setting, rec) + TextField(*item.File, rec);
    case TTreeText::Text:
    case TTreeText::File:
      break;
  }
  return TextField(setting, rec);
}

// The item's text read into a record that holds the defaults: text the
// editing left unreadable keeps them.
void ReadItem(const TSettingItem& item, const std::string& text, TRecieverRec& rec) {
  const TRecieverSetting& setting = *item.Setting;
  switch (setting.Text) {
    case TTreeText::Flag:
      *std::get<bool*>(setting.Field(rec)) = FlagOf(text);
      return;
    case TTreeText::Mode: {
      // A mode stored beyond the known ones stays as it was.
      int& mode = *std::get<int*>(setting.Field(rec));
      // Text that is no integer falls back to a flag reading, so "1.0" gives mode 1 and "x" gives
      // 0.
      mode = IntegerOf(text).value_or(FlagOf(text) ? 1 : 0);
      return;
    }
    case TTreeText::Number: {
      int& number = *std::get<int*>(setting.Field(rec));
      // Number and Time keep the record's current value on unreadable text; in ApplyConfigTree
      // that is the new-receiver default.
      number = IntegerOf(text).value_or(number);
      return;
    }
    case TTreeText::Time: {
      auto& interval = *std::get<std::chrono::seconds*>(setting.Field(rec));
      interval = ParseTimeText(text).value_or(interval);
      return;
    }
    case TTreeText::Folder:
      // Both string fields are assigned at once from the split pair.
      std::tie(TextField(setting, rec), TextField(*item.File, rec)) = SplitPath(text);
      return;
    case TTreeText::Text:
    case TTreeText::File:
      break;
  }
  TextField(setting, rec) = text;
}

// Calls visit with the caption node of every setting below a receiver node.
template <typename TNode, typename TVisit>
void ForEachSettingNode(TNode& recieverNode, const TVisit& visit) {
  // Only two levels are visited: captions directly under the receiver, and captions under a child
  // without a Setting, which is a group node. Value nodes are not passed to visit. The template
  // serves both const and non-const trees.
  for (const auto& child : recieverNode.Children) {
    if (child->Setting != nullptr) {
      visit(*child);
      continue;
    }
    for (const auto& grandChild : child->Children) {
      if (grandChild->Setting != nullptr) visit(*grandChild);
    }
  }
}

// The item a caption node stands for.
const TSettingItem& ItemOf(const TRecieverSetting& setting) {
  // Found by pointer identity among the items of the setting's own group; a setting absent there
  // throws std::logic_error.
  for (const TSettingItem& item : GroupItems(setting.Group)) {
    if (item.Setting == &setting) return item;
  }
  throw std::logic_error(std::string("no tree item for ") + setting.Key);
}

void AddItems(TTreeNode& parent, TSettingGroup group, TRecieverRec& rec) {
  for (const TSettingItem& item : GroupItems(group)) {
    // The Setting pointer set here is what SettingNode and ApplyConfigTree later match on.
    TTreeNode& caption = *parent.Add(item.Setting->Caption);
    caption.Setting = item.Setting;
    caption.Add(ItemText(item, rec));
  }
}

}  // namespace

std::string SettingText(const TRecieverSetting& setting, const TRecieverRec& rec) {
  // Copied because ItemText takes a non-const record.
  TRecieverRec values = rec;
  return ItemText(ItemOf(setting), values);
}

std::optional<int> IntegerOf(const std::string& text) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading spaces or "+", so " 5", "+5", "5x" and "" give nothing, as does a
  // value outside the range of int, which sets an error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

TTreeNode* TTreeNode::Add(std::string text) {
  // The child lives on the heap, so the returned pointer stays valid while later siblings are
  // added; the parent's vector owns it.
  auto child = std::make_unique<TTreeNode>();
  child->Text = std::move(text);
  child->Parent = this;
  Children.push_back(std::move(child));
  return Children.back().get();
}

void TConfigTree::BuildConfigTree(const TRecieverList& list) {
  // Assigning a new root frees the old tree, so any node pointer taken before the rebuild is no
  // longer valid. The count node is child 0; receiver n is child n.
  FRoot = std::make_unique<TTreeNode>();
  FRoot->Text = kRoot;
  FRoot->Add(kCount)->Add(std::to_string(list.Count()));
  for (int n = 1; n <= list.Count(); ++n) AddRecieverNode(n, *list.Reciever(n));
}

TTreeNode* TConfigTree::RecieverNode(int i) const {
  // Count() includes the count node, so the last receiver is Count()-1; index 0 is refused.
  if (!FRoot || i < 1 || i >= FRoot->Count()) return nullptr;
  return FRoot->Child(i);
}

void TConfigTree::AddRecieverNode(int n, const TRecieverRec& rec) {
  TRecieverRec values = rec;
  // Appended at the end: n has to equal the root's next child index for RecieverNode(n) to find it
  // again. Receiver-group settings go directly under the node, each other group under a node
  // captioned by GroupCaption.
  TTreeNode& node = *FRoot->Add(std::to_string(n) + kReciever);
  for (const TSettingGroup group : kTreeGroups) {
    AddItems(group == TSettingGroup::Reciever ? node : *node.Add(GroupCaption(group)), group,
             values);
  }
}

TTreeNode* TConfigTree::SettingNode(int i, std::string_view key) const {
  TTreeNode* node = RecieverNode(i);
  const TRecieverSetting* setting = FindSetting(key);
  if (node == nullptr || setting == nullptr) return nullptr;
  TTreeNode* found = nullptr;
  // Every caption is checked; if a setting appeared twice, the last one found is returned.
  ForEachSettingNode(*node, [&found, setting](TTreeNode& caption) {
    if (caption.Setting == setting) found = &caption;
  });
  return found;
}

std::string& TConfigTree::Value(int i, std::string_view key) const {
  TTreeNode* caption = SettingNode(i, key);
  if (caption == nullptr || caption->Children.empty()) {
    throw std::logic_error("no setting " + std::string(key) + " of receiver " + std::to_string(i));
  }
  // A reference into the tree, so callers may rewrite the value text in place.
  return caption->Children[0]->Text;
}

void ApplyConfigTree(const TConfigTree& tree, TRecieverList& list, const std::string& appPath) {
  // The old records are freed first; every record below is made anew.
  list.FreeRecievers();
  const TTreeNode* root = tree.Root();
  int count = 0;
  if (root && root->Count() > 0) {
    // Unreadable count text falls back to the number of receiver nodes: "x" with three receiver
    // nodes gives 3, while "-2" is read and then clamped to 0.
    count = IntegerOf(root->Child(0)->Value()).value_or(root->Count() - 1);
  }
  count = std::clamp(count, 0, kMaxListCount);
  CreateStagingFolders(appPath, count);
  list.CreateRecievers(count);
  for (int i = 1; i <= count; ++i) {
    TRecieverSlot& slot = list.Slot(i);
    TRecieverRec& rec = *slot.Rec;
    rec = NewReciever();
    // A count above the number of receiver nodes leaves the extra receivers at NewReciever's
    // defaults.
    if (const TTreeNode* node = tree.RecieverNode(i)) {
      ForEachSettingNode(*node, [&rec](const TTreeNode& caption) {
        ReadItem(ItemOf(*caption.Setting), caption.Value(), rec);
      });
    }
    // The countdown is derived from the record just read, after all its fields are set.
    slot.Countdown = CountdownOf(rec);
  }
}
