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
//
// A staged file is made anew before each delivery, so it is not flushed to
// disk on the way. Only one that outlives the run can be sent as it is: a job
// is queued even when its build writes nothing (the data server is not
// connected, a request fails, the reply is empty), and then sends what the
// staging folder holds, possibly a file of the previous run. So the files of
// a run are flushed, all at once, when the program closes (FlushStaged).
class TDataFileWriter {
 public:
  void BuildDataFile(const TDataFileContext& ctx);
  // Flushes the staged files written since the last flush, under appPath.
  void FlushStaged(const std::string& appPath);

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

  bool FStagedSinceFlush = false;

  // The last replies: report lines (one entry per reply for a catalogue type),
  // which the register map reads, and the lines of "GetAllMgnData".
  std::vector<std::string> FRepData;
  std::vector<std::string> FMgnData;
};
