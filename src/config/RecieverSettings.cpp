/*
 * Holds the single table of receiver settings and derives from it what other code needs: the list
 * that is read and saved in table order, lookup by key or by caption, the items of each
 * settings-tree group, and the group captions. Each entry gives its key, its place in the tree
 * (group and place), its caption and kind of text, the rules for a typed and a stored value, its
 * panel binding and hint, and a function that reaches its field of a TRecieverRec. The two File
 * entries have no caption and are shown with the Folder entry of the same group and place:
 * FileName with PathName at place 3, and SourceFileName with SourcePathName at place 4. SNV has no
 * group and no field, so the tree skips it and load and save keep it in the receiver's slot. Table
 * order is the order in which keys are read and written, while the tree orders each group by place
 * alone. Integer entries with a stored range are checked by CheckStored at load only to report;
 * the value itself is never changed.
 */
#include "config/RecieverSettings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using enum TSettingGroup;
using enum TTreeText;

// A value the data server or the writers cannot use as stored is kept as
// written, so a save never replaces the operator's value; the start says
// what is done with it instead.
const TRecieverSetting kSettings[] = {
    {.Key = "Send",
     .Group = Reciever,
     .TreePlace = 0,
     .Caption = "Пересылать",
     .Text = Flag,
     .Typed = TTypedRule::Capped,
     .TypedMax = 1,
     .PanelField = "CheckSend",
     .Binding = TPanelBinding::Check,
     .Hint = "Флажок передачи",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.SendEnabled; }},
    {.Key = "PathName",
     .Group = Reciever,
     .TreePlace = 3,
     .Caption = "Файл получателя",
     .Text = Folder,
     .PanelField = "EdFileReciever",
     .Binding = TPanelBinding::Text,
     .Hint = "Путь и имя файла получателя",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.PathName; }},
    {.Key = "FileName",
     .Group = Reciever,
     .TreePlace = 3,
     .Caption = nullptr,
     .Text = File,
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.FileName; }},
    {.Key = "SourcePathName",
     .Group = Reciever,
     .TreePlace = 4,
     .Caption = "Источник",
     .Text = Folder,
     .PanelField = "EdFileSource",
     .Binding = TPanelBinding::Text,
     .Hint = "Путь и имя файла источника",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.SourcePathName; }},
    {.Key = "SourceFileName",
     .Group = Reciever,
     .TreePlace = 4,
     .Caption = nullptr,
     .Text = File,
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.SourceFileName; }},
    {.Key = "Interval",
     .Group = Reciever,
     .TreePlace = 1,
     .Caption = "Интервал передачи(чч:мм:сс)",
     .Text = Time,
     .Typed = TTypedRule::Time,
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.Interval; }},
    {.Key = "EntryName",
     .Group = Reciever,
     .TreePlace = 2,
     .Caption = "Имя соединения",
     .Text = Text,
     .PanelField = "EdEntry",
     .Binding = TPanelBinding::Text,
     .Hint = "Имя соединения",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.EntryName; }},
    {.Key = "DataType",
     .Group = Data,
     .TreePlace = 0,
     .Caption = "Тип данных",
     .Text = Text,
     .Typed = TTypedRule::TypeList,
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.DataType; }},
    // Sections run from 0 to 5; a typed one above is no section at all.
    {.Key = "DataRazdel",
     .Group = Data,
     .TreePlace = 1,
     .Caption = "Раздел",
     .Text = Number,
     .Typed = TTypedRule::Capped,
     .TypedMax = 5,
     .Stored = {0, 6, "раздел запрашивается у сервера как есть"},
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.DataRazdel; }},
    {.Key = "DataPage",
     .Group = Data,
     .TreePlace = 2,
     .Caption = "Запись №",
     .Text = Number,
     .Typed = TTypedRule::Number,
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.DataPage; }},
    {.Key = "DataParam",
     .Group = Data,
     .TreePlace = 3,
     .Caption = "Параметр",
     .Text = Number,
     .Typed = TTypedRule::Capped,
     .TypedMax = 10,
     .TypedReplacement = -1,
     .Stored = {-1, 10, "значения в файл данных не пишутся"},
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.DataParam; }},
    {.Key = "DataFileType",
     .Group = Data,
     .TreePlace = 4,
     .Caption = "Тип файла данных",
     .Text = Number,
     .Typed = TTypedRule::Capped,
     .TypedMax = kCatalogueMax,
     .Stored = {0, kCatalogueMax, "пишется файл СДКУ", "пишется текстовый файл"},
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.Transfer.DataFileType; }},
    {.Key = "ParamType",
     .Group = Data,
     .TreePlace = 5,
     .Caption = "Тип параметров",
     .Text = Number,
     .Typed = TTypedRule::Capped,
     .TypedMax = 4,
     .Stored = {0, 4, "в файл данных пишутся только байты состояния"},
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.ParamType; }},
    {.Key = "FTPEnabled",
     .Group = FTP,
     .TreePlace = 0,
     .Caption = "Использовать FTP",
     .Text = Flag,
     .PanelField = "CheckFTP",
     .Binding = TPanelBinding::Check,
     .Hint = "Использовать FTP-протокол",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTPEnabled; }},
    {.Key = "FTPHost",
     .Group = FTP,
     .TreePlace = 1,
     .Caption = "Сервер",
     .Text = Text,
     .PanelField = "EdFTPHost",
     .Binding = TPanelBinding::Text,
     .Hint = "Адрес сервера или IP-адрес\n(без префиксов 'ftp://')",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.Host; }},
    {.Key = "FTPUser",
     .Group = FTP,
     .TreePlace = 2,
     .Caption = "Пользователь",
     .Text = Text,
     .PanelField = "EdFTPUser",
     .Binding = TPanelBinding::Text,
     .Hint = "Имя пользователя",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.User; }},
    {.Key = "FTPP",
     .Group = FTP,
     .TreePlace = 3,
     .Caption = "Пароль",
     .Text = Text,
     .PanelField = "EdFTPPswd",
     .Binding = TPanelBinding::Text,
     .Hint = "Пароль доступа к серверу\n(Внимание! Хранить здесь пароль\nнебезопасно!)",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.Pswd; }},
    {.Key = "FTPPassive",
     .Group = FTP,
     .TreePlace = 4,
     .Caption = "Пассивный режим",
     .Text = Flag,
     .Typed = TTypedRule::Capped,
     .TypedMax = 1,
     .PanelField = "CheckFTPPassive",
     .Binding = TPanelBinding::Check,
     .Hint = "Пассивный режим FTP (соединение для данных открывает программа)",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.Passive; }},
    {.Key = "FTPTempName",
     .Group = FTP,
     .TreePlace = 5,
     .Caption = "Временное имя файла",
     .Text = Flag,
     .Typed = TTypedRule::Capped,
     .TypedMax = 1,
     .PanelField = "CheckFTPTempName",
     .Binding = TPanelBinding::Check,
     .Hint = "Передавать под временным именем (файл.part) и переименовывать\n"
             "после подтверждения сервера: прерванная передача (в том числе\n"
             "закрытием программы) не заменяет прежний файл. Без временного имени\n"
             "прежний файл сразу заменяется, и прерванная передача оставляет\n"
             "на сервере только часть нового",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.TempName; }},
    // An unknown mode is plain FTP, password and all unencrypted, so the
    // operator is told.
    {.Key = "FTPSecurity",
     .Group = FTP,
     .TreePlace = 6,
     .Caption = "Защищённое соединение (TLS)",
     .Text = Mode,
     .Typed = TTypedRule::Capped,
     .TypedMax = 1,
     .Stored = {0, 1, "передача без шифрования"},
     .PanelField = "CheckFTPTls",
     .Binding = TPanelBinding::Check,
     .Hint = "Защищённое соединение: AUTH TLS, данные и пароль шифруются",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.Security; }},
    {.Key = "FTPCAFile",
     .Group = FTP,
     .TreePlace = 7,
     .Caption = "Файл сертификата ЦС",
     .Text = Text,
     .PanelField = "EdFTPCAFile",
     .Binding = TPanelBinding::Text,
     .Hint = "Файл сертификата центра сертификации в папке программы\n"
             "(пусто — системное хранилище)",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.CAFile; }},
    {.Key = "FTPFingerprint",
     .Group = FTP,
     .TreePlace = 8,
     .Caption = "Отпечаток сертификата (SHA-256)",
     .Text = Text,
     .PanelField = "EdFTPFingerprint",
     .Binding = TPanelBinding::Text,
     .Hint = "SHA-256 отпечаток сертификата сервера\n"
             "(для самоподписанного сертификата; с ним принимается\n"
             "только этот сертификат, даже просроченный)",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.FTP.Fingerprint; }},
    // The sequence number of the СДКУ files stays with the receiver's number,
    // not with its record: it lives in the slot and shows nowhere.
    {.Key = "SNV", .Group = None, .TreePlace = 0, .Caption = nullptr, .Text = Number},
    {.Key = "HndEnabled",
     .Group = Hnd,
     .TreePlace = 0,
     .Caption = "Пересылать",
     .Text = Flag,
     .Typed = TTypedRule::Capped,
     .TypedMax = 1,
     .PanelField = "CheckHnd",
     .Binding = TPanelBinding::Check,
     .Hint = "Пересылать введенные вручную\nпараметры",
     .Field = [](TRecieverRec& r) -> TFieldRef { return &r.HndEnabled; }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and keeps the table's
// order, which ReadRecievers and SaveRecievers follow.
std::span<const TRecieverSetting> RecieverSettings() { return kSettings; }

const TRecieverSetting* FindSetting(std::string_view key) {
  // A linear scan that compares bytes exactly, so "send" does not find "Send"; nullptr when no
  // entry has the key. The keys in the table are all distinct.
  const auto found = std::find_if(std::begin(kSettings), std::end(kSettings),
                                  [key](const TRecieverSetting& s) { return key == s.Key; });
  return found == std::end(kSettings) ? nullptr : &*found;
}

bool IsSettingCaption(std::string_view text) {
  // True when the text equals some caption exactly; entries without a caption (the File ones and
  // SNV) never match. A caption may be shared: "Пересылать" belongs to both Send and HndEnabled,
  // and either way the answer is true.
  return std::any_of(std::begin(kSettings), std::end(kSettings), [text](const TRecieverSetting& s) {
    return s.Caption != nullptr && text == s.Caption;
  });
}

std::span<const TSettingItem> GroupItems(TSettingGroup group) {
  // Built once from the table: sorted by group and place, a File joined to the
  // Folder of its place.
  static const auto kItems = [] {
    // One vector per tree group, indexed by the group's enum value, so every group that has
    // entries needs a value below the count of kTreeGroups.
    std::array<std::vector<TSettingItem>, std::size(kTreeGroups)> items;
    for (const TRecieverSetting& setting : kSettings) {
      // SNV, and any other entry of group None, has no place in the tree.
      if (setting.Group == None) continue;
      auto& ofGroup = items[static_cast<std::size_t>(setting.Group)];
      // A File entry adds no item of its own. It is attached to the items of its group already
      // pushed at the same place, so its Folder must come earlier in the table, as PathName and
      // SourcePathName do; a File placed before its Folder would join nothing.
      if (setting.Text == File) {
        for (TSettingItem& item : ofGroup) {
          // Every item at that place is joined, not only the first.
          if (item.Setting->TreePlace == setting.TreePlace) item.File = &setting;
        }
        continue;
      }
      // The item's other members are value-initialized, so File stays empty unless a File entry of
      // its place joins it later.
      ofGroup.push_back({&setting});
    }
    for (auto& ofGroup : items) {
      // The stable sort keeps table order among items of one place. In the Reciever group the
      // result is Send at 0, Interval at 1, EntryName at 2, PathName at 3, then SourcePathName at
      // 4.
      std::stable_sort(ofGroup.begin(), ofGroup.end(),
                       [](const TSettingItem& a, const TSettingItem& b) {
                         return a.Setting->TreePlace < b.Setting->TreePlace;
                       });
    }
    return items;
  }();
  // The table of items is built on the first call and then kept, and C++ makes that first
  // initialization thread-safe; the span points into the static array, so it stays valid.
  return kItems[static_cast<std::size_t>(group)];
}

// Reciever and None have no caption of their own here and get an empty string, as does any value
// outside the listed cases.
const char* GroupCaption(TSettingGroup group) {
  switch (group) {
    case Data:
      return "Данные";
    case FTP:
      return "FTP настройки";
    case Hnd:
      return "Ручной ввод параметров";
    case Reciever:
    case None:
      break;
  }
  return "";
}

// Unlike a default TRecieverRec, whose Interval is 0, the new record starts with kDefaultInterval,
// the same default a load gives a receiver without an Interval key.
TRecieverRec NewReciever() {
  TRecieverRec rec;
  rec.Transfer.Interval = kDefaultInterval;
  return rec;
}
