#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/RecieverRec.h"

// Every setting of a receiver, described once: its key in "Zelvar.ini", where
// the configuration tree shows it and how an edit there is corrected, the
// panel's field bound to it, and the record's field that holds it. Load, save,
// the tree, the editor's corrections and the panel's binding all follow this
// table, in its order, which is the order of the keys in a receiver's section.

// The node of a receiver in the tree that holds the setting's item.
enum class TSettingGroup { Reciever, Data, FTP, Hnd, None };

// How the record's value reads as the text of its tree item.
enum class TTreeText {
  Flag,    // "1" or "0"; a text is on when it reads as a non-zero number
  Mode,    // a number, on when it is 1; a number beyond the known modes stays
  Number,  // a whole number
  Time,    // "hh:mm:ss"
  Text,    // as stored
  Folder,  // the folder part of a path item, up to its last separator
  File,    // the rest of that item: the setting after a Folder
};

// How a value typed into the tree is corrected before it is taken.
enum class TTypedRule {
  AsTyped,   // only the blanks around it go
  Capped,    // its absolute value rounded; above TypedMax it becomes TypedReplacement
  Number,    // its absolute value rounded
  Time,      // a time that cannot be read becomes "01:00:00"
  TypeList,  // "0", a line, or lines joined by ";"; anything else becomes "0"
};

// A stored number the program cannot use as it is: the range it can, and what
// is done with one outside it, as the start reports it.
struct TStoredRange {
  int Min = 0;
  int Max = 0;                         // kCatalogueMax: the highest file type the catalogue knows
  const char* Outcome = nullptr;       // nullptr: no range is checked
  const char* OutcomeBelow = nullptr;  // when it differs below the range
};
inline constexpr int kCatalogueMax = -1000;

// The panel's control bound to a setting one to one: a line edit holds its
// text, a check box its flag.
enum class TPanelBinding { None, Text, Check };

using TFieldRef = std::variant<bool*, int*, std::string*, std::chrono::seconds*>;

struct TRecieverSetting {
  const char* Key;
  TSettingGroup Group;
  // Order of its item in the group; a File setting shares the item of the
  // Folder before it.
  int TreePlace;
  const char* Caption;  // of its item in the tree; nullptr for the File part
  TTreeText Text;
  TTypedRule Typed = TTypedRule::AsTyped;
  int TypedMax = 0;  // for Capped; kCatalogueMax as in TStoredRange
  int TypedReplacement = 0;
  TStoredRange Stored{};
  const char* PanelField = nullptr;  // object name of the panel's control
  TPanelBinding Binding = TPanelBinding::None;
  const char* Hint = nullptr;  // the panel control's hint while editing
  // The record's field; nullptr for the sequence number kept with the slot.
  TFieldRef (*Field)(TRecieverRec&) = nullptr;
};

std::span<const TRecieverSetting> RecieverSettings();
// The setting of that key, nullptr for none.
const TRecieverSetting* FindSetting(std::string_view key);
// Whether text is the caption of a setting's item in the tree.
bool IsSettingCaption(std::string_view text);

// One item of a receiver in the tree: a setting, or the Folder of a path with
// its File.
struct TSettingItem {
  const TRecieverSetting* Setting;
  const TRecieverSetting* File = nullptr;
};
// The groups in the order the tree shows them under a receiver: its own items,
// then a node per group.
inline constexpr TSettingGroup kTreeGroups[] = {TSettingGroup::Reciever, TSettingGroup::Data,
                                                TSettingGroup::FTP, TSettingGroup::Hnd};
// The items of a group in the order the tree shows them.
std::span<const TSettingItem> GroupItems(TSettingGroup group);
// The caption of a group's node; a receiver's own items have none.
const char* GroupCaption(TSettingGroup group);

// What a new receiver gets: the defaults of every setting, and an interval of an hour.
TRecieverRec NewReciever();
inline constexpr std::chrono::seconds kDefaultInterval{3600};
