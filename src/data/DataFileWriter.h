#pragma once

#include <string>
#include <vector>

#include "config/RecieverList.h"
#include "data/DataFileContext.h"

// "FTP.dat" for an FTP receiver, else its FileName.
std::string StagedDataFileName(const TRecieverRec& rec);
// "FTP.res" for an FTP receiver, else the FileName up to its first "." + ".res"
// (a name without "." gives ".res").
std::string StagedMapFileName(const TRecieverRec& rec);

// One register map line of a report value.
std::string FormatRegisterLine(int line, int razdel, int page, int param, int address,
                               int paramType, const std::string& object);

// Requests a receiver's report data and writes its staged files. Every write
// replaces its file at once (temporary file + rename), so the worker only
// ever sees a complete file, and a write that fails leaves the previous one.
class TDataFileWriter {
 public:
  void BuildDataFile(const TDataFileContext& ctx);

  // Writers of single files; BuildDataFile picks them by DataFileType. The
  // binary writers tell whether they staged a new file.
  void WriteTextFile(const TDataFileContext& ctx, const std::string& path);
  bool WriteSDKUFile(const TDataFileContext& ctx, const std::string& path);
  bool WriteCatalogueFile(const TDataFileContext& ctx, int index, const std::string& path);
  // The maps read the replies the binary writers left; a failed save throws.
  // BuildDataFile writes a map only after its data file, so a data file that
  // stays from an earlier round keeps the map that describes it.
  void WriteRegisterMap(const TDataFileContext& ctx, const std::string& path) const;
  void WriteCatalogueRegisterMap(const TDataFileContext& ctx, int index,
                                 const std::string& path) const;

 private:
  void RequestStationData(const TDataFileContext& ctx);
  bool SaveStaged(const TDataFileContext& ctx, const std::string& path, const std::string& content);

  // The last replies: report lines (one entry per reply for a catalogue type),
  // which the register map reads, and the lines of "GetAllMgnData".
  std::vector<std::string> FRepData;
  std::vector<std::string> FMgnData;
};
