#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigReport.h"
#include "config/RecieverRec.h"

class TIniCtrl;

// What the data type catalogue tells the receiver load: the file types known.
struct TFileTypeRange {
  int BaseFileTypes = 2;  // the built-in ones: 0 text, 1 СДКУ
  int HighestFileType = 1;
};

// A receiver and what runs beside it.
struct TRecieverSlot {
  std::unique_ptr<TRecieverRec> Rec;  // empty after FreeRecievers
  std::uint8_t SNV = 0;               // stays with the number, stored as "SNV"
  std::uint8_t FileSeq = 0;           // run time only
  int Countdown = 0;                  // seconds until the next transfer
};

// The receivers, numbered from 1.
class TRecieverList {
 public:
  int Count() const { return static_cast<int>(FRecievers.size()); }
  // Receiver n's slot; 1 <= n <= Count().
  TRecieverSlot& Slot(int n) { return FRecievers[static_cast<std::size_t>(n - 1)]; }
  const TRecieverSlot& Slot(int n) const { return FRecievers[static_cast<std::size_t>(n - 1)]; }
  // Receiver n's record; none for a number out of range or a freed slot.
  const TRecieverRec* Reciever(int n) const {
    return n >= 1 && n <= Count() ? Slot(n).Rec.get() : nullptr;
  }

  // Sets the count (SNV and FileSeq keep their values by number, new ones are
  // 0) and fills every slot with a default record.
  void CreateRecievers(int count);
  // A receiver after the last, its countdown started from its interval.
  TRecieverRec& AddReciever(std::unique_ptr<TRecieverRec> rec);
  // Disposes every record; the slots stay, empty.
  void FreeRecievers();

  // Reads "Zelvar.ini" and creates the staging folders. Bad values are
  // replaced by defaults and reported: an unreadable "Interval", a count below
  // 0 (no receivers) or above the list ceiling, a file type beyond the known
  // ones, a section, parameter or storage type out of its range.
  void LoadRecievers(TIniCtrl& ini, const std::string& appPath, TFileTypeRange fileTypes,
                     const TConfigReport& report);
  // The same without the staging folders: for a reader beside the program.
  void ReadRecievers(TIniCtrl& ini, TFileTypeRange fileTypes, const TConfigReport& report);
  // Writes the count and the keys of every receiver in one save of the file;
  // EIniError, the file unchanged, when it cannot be written.
  void SaveRecievers(TIniCtrl& ini) const;

 private:
  std::vector<TRecieverSlot> FRecievers;
};

// "Send/3/" under the program folder, created with its parents; a failure is
// left to the writers, which report the missing file.
std::string StagingFolder(const std::string& appPath, int reciever);
void CreateStagingFolders(const std::string& appPath, int count);

// The interval in whole seconds, as the countdown starts from it.
inline int CountdownOf(const TRecieverRec& rec) {
  return static_cast<int>(rec.Transfer.Interval.count());
}
