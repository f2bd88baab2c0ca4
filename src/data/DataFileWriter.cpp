/*
 * Chooses and writes a receiver's staged data file. BuildDataFile maps the configured file type
 * onto the text, SDKU or catalogue writer, and writes a register map only when its data file was
 * saved. SaveStaged replaces each file under the shared file lock and marks that something was
 * staged, which lets FlushStaged flush the send folder once.
 */
#include "data/DataFileWriter.h"

#include "data/GetField.h"
#include "data/ReportData.h"
#include "platform/FileSystem.h"
#include "platform/NumberText.h"
#include "platform/SystemError.h"
#include "platform/TextLines.h"

std::string StagedDataFileName(const TRecieverRec& rec) {
  return rec.FTPEnabled ? "FTP.dat" : rec.Transfer.FileName;
}

std::string StagedMapFileName(const TRecieverRec& rec) {
  // With FTP off, the map name is field 0 of the data file's name split at "." followed by ".res".
  return rec.FTPEnabled ? "FTP.res" : GetField(rec.Transfer.FileName, 0, ".") + ".res";
}

void TDataFileWriter::BuildDataFile(const TDataFileContext& ctx) {
  if (!ctx.ServerConnected || !ctx.Request) return;
  const TRecieverSet& set = ctx.Reciever.Transfer;
  if (!set.SourcePathName.empty() && !set.SourceFileName.empty() &&
      FileExists(set.SourcePathName + set.SourceFileName)) {
    return;  // the worker sends that file instead
  }
  const std::string folder = StagingFolder(ctx.AppPath, ctx.N);
  ForceDirectories(folder);  // a folder removed behind our back comes back
  const std::string dataPath = folder + StagedDataFileName(ctx.Reciever);
  const std::string mapPath = folder + StagedMapFileName(ctx.Reciever);
  // A type the catalogue does not know is written as the СДКУ file, a
  // negative one as the text file; the stored value stays the operator's.
  const int highest = ctx.FBaseFileTypes + static_cast<int>(ctx.FFileTypeDefs.size()) - 1;
  int type = set.DataFileType;
  // With base 2 and three catalogue types, highest is 4, so type 7 becomes 1 (the SDKU file) and
  // -3 becomes 0 (the text file).
  if (type < 0) {
    type = 0;
  } else if (type > highest) {
    type = ctx.FBaseFileTypes - 1;
  }
  if (type == 0) {
    WriteTextFile(ctx, dataPath);
  } else if (type == 1) {
    if (WriteSDKUFile(ctx, dataPath)) WriteRegisterMap(ctx, mapPath);
  } else if (type >= ctx.FBaseFileTypes) {
    const int index = type - ctx.FBaseFileTypes;
    if (WriteCatalogueFile(ctx, index, dataPath)) WriteCatalogueRegisterMap(ctx, index, mapPath);
  }
}

void TDataFileWriter::WriteTextFile(const TDataFileContext& ctx, const std::string& path) {
  const TReport report = RequestReport(ctx.Reciever.Transfer, ctx.Request);
  if (report.Text.empty()) return;  // an earlier file stays
  std::vector<std::string> lines = SplitLines(report.Text);
  // Manual values go between "Params" and "EndParams"; a line with an empty value field is
  // skipped, and an unreadable value is written as 0.
  if (ctx.Reciever.HndEnabled) {
    lines.emplace_back("Params");
    for (const auto& line : ctx.LBHnd) {
      const std::string value = GetField(line, 0, ";");
      if (!value.empty()) lines.push_back(FloatToStr(StrToFloatDef(value, 0)));
    }
    lines.emplace_back("EndParams");
  }
  SaveStaged(ctx, path, TextFileContent(lines));
}

void TDataFileWriter::FlushStaged(const std::string& appPath) {
  if (!FStagedSinceFlush) return;
  if (const std::error_code error = FlushFileSystemOf(appPath + "Send/")) {
    ReportSystemError("Файлы данных не сброшены на диск: " + appPath + "Send/", error);
  }
  // The flag is cleared even when flushing failed, so the next flush waits for a new save.
  FStagedSinceFlush = false;
}

bool TDataFileWriter::SaveStaged(const TDataFileContext& ctx, const std::string& path,
                                 const std::string& content) {
  std::error_code error;
  {
    std::lock_guard lock(ctx.FFileLock);
    error = ReplaceFile(path, content);
  }
  // Once set, the flag stays true until FlushStaged clears it; the lock covers only the replace,
  // not the reporting.
  FStagedSinceFlush = FStagedSinceFlush || !error;
  if (error) {
    if (ctx.LogError) ctx.LogError(" Файл данных не записан: " + path);
    ReportSystemError("Файл данных не записан: " + path, error);
  }
  return !error;
}
