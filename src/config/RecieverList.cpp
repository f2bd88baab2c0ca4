/*
 * Loads and saves the receivers of Zelvar.ini by walking the shared setting table, one section
 * "NReciever" per receiver numbered from 1, so load and save visit the same keys in the same
 * order. Each table entry hands out a variant pointer to one field of a record. std::visit then
 * picks the TIniCtrl read or write that matches the pointed-to type. The entry without a field is
 * the slot's SNV byte. Integer values outside their stored range are kept and only reported, so a
 * later save writes back what was read.
 */
#include "config/RecieverList.h"

#include <chrono>
#include <type_traits>
#include <variant>

#include "config/IniCtrl.h"
#include "config/RecieverSettings.h"
#include "platform/FileSystem.h"

namespace {

// Receiver 3 gives "3Reciever".
std::string SectionOf(int reciever) { return std::to_string(reciever) + "Reciever"; }

// Without a report callback nothing is said; each message carries the receiver's number.
void Report(const TConfigReport& report, int reciever, const std::string& text) {
  if (report) report(" Получатель " + std::to_string(reciever) + ": " + text);
}

// A stored value the program cannot use as it stands is kept as written, so
// a save never replaces the operator's value; the operator learns what is
// done with it instead.
void CheckStored(const TRecieverSetting& setting, int value, TFileTypeRange fileTypes, int reciever,
                 const TConfigReport& report) {
  const TStoredRange& range = setting.Stored;
  if (range.Outcome == nullptr) return;
  // A range maximum of kCatalogueMax follows the catalogue: with HighestFileType 3, a value of 4
  // is reported and 3 is not.
  const int max = range.Max == kCatalogueMax ? fileTypes.HighestFileType : range.Max;
  if (value >= range.Min && value <= max) return;
  // Below the minimum, the entry's separate text is used if it has one; otherwise one text covers
  // both sides.
  const char* outcome =
      value < range.Min && range.OutcomeBelow != nullptr ? range.OutcomeBelow : range.Outcome;
  Report(
      report, reciever,
      std::string(setting.Key) + "=" + std::to_string(value) + " вне диапазона: " + outcome + ".");
}

// A text that is no time must not stop the start: the default, and the
// operator learns which receiver and which text.
std::chrono::seconds ReadInterval(TIniCtrl& ini, int reciever, const char* key,
                                  const TConfigReport& report) {
  const std::string section = SectionOf(reciever);
  // ReadTime throws EConvertError on text that is no time; the raw text is then read again as a
  // string only so the report can show it.
  try {
    return ini.ReadTime(section, key, kDefaultInterval);
  } catch (const EConvertError&) {
    Report(report, reciever,
           "неверный интервал '" + ini.ReadString(section, key, "") +
               "' в Zelvar.ini, принят 1:00:00.");
    return kDefaultInterval;
  }
}

}  // namespace

std::string StagingFolder(const std::string& appPath, int reciever) {
  // appPath must end with a separator: "/opt/zel/" and 3 give "/opt/zel/Send/3/".
  return appPath + "Send/" + std::to_string(reciever) + "/";
}

void CreateStagingFolders(const std::string& appPath, int count) {
  for (int n = 1; n <= count; ++n) ForceDirectories(StagingFolder(appPath, n));
}

void TRecieverList::CreateRecievers(int count) {
  // resize keeps the slots of numbers still present, with their SNV, FileSeq and Countdown; new
  // slots start at zero.
  FRecievers.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  // Each slot, kept or new, gets a fresh record, which releases the old one; its Interval is 0,
  // not kDefaultInterval.
  for (auto& slot : FRecievers) slot.Rec = std::make_unique<TRecieverRec>();
}

TRecieverRec& TRecieverList::AddReciever(std::unique_ptr<TRecieverRec> rec) {
  // Taken before rec is moved from. The returned reference lasts until the list next grows.
  const int countdown = CountdownOf(*rec);
  FRecievers.push_back(TRecieverSlot{std::move(rec), 0, 0, countdown});
  return *FRecievers.back().Rec;
}

void TRecieverList::FreeRecievers() {
  for (auto& slot : FRecievers) slot.Rec.reset();
}

void TRecieverList::LoadRecievers(TIniCtrl& ini, const std::string& appPath,
                                  TFileTypeRange fileTypes, const TConfigReport& report) {
  ReadRecievers(ini, fileTypes, report);
  CreateStagingFolders(appPath, Count());
}

void TRecieverList::ReadRecievers(TIniCtrl& ini, TFileTypeRange fileTypes,
                                  const TConfigReport& report) {
  const TIniLoad load(ini, "Zelvar.ini");
  int count = ini.ReadInteger("TransferSet", "RecieverCount", 1);
  if (count < 0) {
    if (report)
      report(" RecieverCount=" + std::to_string(count) + " в Zelvar.ini: получателей нет.");
    count = 0;
  }
  count = LimitListCount(count, "RecieverCount", report);
  CreateRecievers(count);

  for (int n = 1; n <= count; ++n) {
    const std::string section = SectionOf(n);
    TRecieverSlot& slot = Slot(n);
    TRecieverRec& rec = *slot.Rec;
    for (const TRecieverSetting& setting : RecieverSettings()) {
      const char* key = setting.Key;
      if (setting.Field == nullptr) {
        // Only the low byte is kept: a stored 300 becomes 44.
        slot.SNV = static_cast<std::uint8_t>(ini.ReadInteger(section, key, 0) & 0xFF);
        continue;
      }
      // Each read defaults to the field's value in the fresh record, so a missing key keeps the
      // record type's default; only the interval defaults to kDefaultInterval instead.
      std::visit(
          [&](auto* field) {
            using TValue = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<TValue, bool>) {
              *field = ini.ReadBool(section, key, *field);
            } else if constexpr (std::is_same_v<TValue, int>) {
              *field = ini.ReadInteger(section, key, *field);
              CheckStored(setting, *field, fileTypes, n, report);
            } else if constexpr (std::is_same_v<TValue, std::string>) {
              *field = ini.ReadString(section, key, *field);
            } else {
              *field = ReadInterval(ini, n, key, report);
            }
          },
          setting.Field(rec));
    }
    // Set after all keys are read, so the countdown starts from the interval just loaded.
    slot.Countdown = CountdownOf(rec);
  }
}

void TRecieverList::SaveRecievers(TIniCtrl& ini) const {
  TIniSave save(ini, "Zelvar.ini");
  ini.WriteInteger("TransferSet", "RecieverCount", Count());
  for (int n = 1; n <= Count(); ++n) {
    const std::string section = SectionOf(n);
    TRecieverRec& rec = *Slot(n).Rec;
    for (const TRecieverSetting& setting : RecieverSettings()) {
      const char* key = setting.Key;
      if (setting.Field == nullptr) {
        ini.WriteInteger(section, key, Slot(n).SNV);
        continue;
      }
      std::visit(
          [&](auto* field) {
            using TValue = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<TValue, bool>) {
              ini.WriteBool(section, key, *field);
            } else if constexpr (std::is_same_v<TValue, int>) {
              ini.WriteInteger(section, key, *field);
            } else if constexpr (std::is_same_v<TValue, std::string>) {
              ini.WriteString(section, key, *field);
            } else {
              ini.WriteTime(section, key, *field);
            }
          },
          setting.Field(rec));
    }
  }
  // Called once the count and every receiver are written, so they reach the file as one save.
  save.Commit();
}
