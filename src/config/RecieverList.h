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

// The receivers and the arrays that run beside them, index = receiver number
// - 1. After a load or an apply every array is exactly FRecieverCount long.
struct TRecieverList {
  std::vector<std::unique_ptr<TRecieverRec>> FRecievers;  // a slot is empty after FreeRecievers
  int FRecieverCount = 0;
  std::vector<std::uint8_t> FSNV;      // stays with the number, stored as "SNV"
  std::vector<std::uint8_t> FFileSeq;  // run time only
  std::vector<int> FCountdown;         // seconds until the next transfer

  // Sets every array to count elements (FSNV and FFileSeq keep their values by
  // index, new ones are 0) and fills every slot with a default record.
  void CreateRecievers(int count);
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
};

// "Send/3/" under the program folder, created with its parents; a failure is
// left to the writers, which report the missing file.
std::string StagingFolder(const std::string& appPath, int reciever);
void CreateStagingFolders(const std::string& appPath, int count);

// The interval in whole seconds, as the countdown starts from it.
inline int CountdownOf(const TRecieverRec& rec) {
  return static_cast<int>(rec.Transfer.Interval.count());
}
