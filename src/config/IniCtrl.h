#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/IniFileParse.h"
#include "platform/NumberText.h"
#include "platform/SystemError.h"

// A settings operation that failed: "Unable to write to <file>", with the
// system's reason beside the text.
class EIniError : public EReasonedError {
 public:
  using EReasonedError::EReasonedError;
};

// Typed settings in INI files of one folder (the program folder). Every
// operation sees the file as it is now (its parse is kept, and checked against
// the file before each use); the reads of a load (TIniLoad) see it as it was
// at the load's first read. A write outside a save (TIniSave) replaces the
// file at once; the writes of a save replace it once, together. Either way a
// failed write leaves the old file as it was and raises EIniError, and a file
// that is a symbolic link is written through to its target. Strings are UTF-8
// here and Windows-1251 in the file.
class TIniCtrl {
 public:
  // folder: where the files lie. exeName: the name behind an empty IniFile;
  // empty means the running executable's.
  explicit TIniCtrl(std::string folder, std::string exeName = {});

  // A name without extension gets ".INI"; any folder in it is ignored later.
  void SetIniFile(const std::string& name);
  const std::string& IniFile() const { return FIniFile; }
  // The full name of the file the next operation acts on.
  std::string FileName() const;

  // A section name that is empty or blank means the previous operation's
  // section, or "Common" before any. Reads give the default when the file,
  // section or key is missing, or when the text is no integer.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue);
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);
  // A time of day in whole seconds; raises EConvertError ("'<text>' is not a valid time") on a
  // stored text that is no time.
  std::chrono::seconds ReadTime(const std::string& section, const std::string& key,
                                std::chrono::seconds defaultValue);

  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Whole days of the value are not written.
  void WriteTime(const std::string& section, const std::string& key, std::chrono::seconds value);

  void EraseSection(const std::string& section);

 private:
  friend class TIniSave;
  friend class TIniLoad;
  std::string PlainName() const;
  // The document of the file the operation acts on, its parse checked against
  // the file; sets fileName. Nothing when the file cannot be read. A save
  // keeps the file it began with.
  TIniDocument* Current(std::string& fileName);
  std::string ResolveSection(const std::string& section);
  // The value in UTF-8, or nothing when the file, section or key is missing.
  std::optional<std::string> ReadValue(const std::string& section, const std::string& key);
  // Applies a change to the file's document (given the section as the file
  // spells it); outside a save of that file, stores it at once.
  void Edit(const std::string& section,
            const std::function<void(TIniDocument&, const std::string&)>& change);
  // Writes the edited document of the file when it differs from the file.
  void Store(const std::string& fileName);

  std::string FFolder;
  std::string FExeName;
  std::string FIniFile = "Zelvar.ini";
  std::string FLastSection;
  std::map<std::string, TIniFileParse> FParses;  // by full file name
  std::optional<std::string> FSaveFile;          // the file of the save under way
  std::string FSaveIniFile;                      // the IniFile it was named by
  std::optional<std::string> FLoadFile;          // the file of the load under way
  std::string FLoadIniFile;
  TIniDocument* FLoadDocument = nullptr;  // as checked at the load's first read
  bool FLoadChecked = false;
};

// One load: the reads of the named file while it is open are served from one
// check of the file, the first, so that a load of a thousand receivers looks
// at the file once, not once per key, and sees one version of it whole.
class TIniLoad {
 public:
  // Points the store at the file (SetIniFile) and opens the load.
  TIniLoad(TIniCtrl& ini, const std::string& fileName);
  ~TIniLoad();
  TIniLoad(const TIniLoad&) = delete;
  TIniLoad& operator=(const TIniLoad&) = delete;

 private:
  TIniCtrl& FIni;
};

// One save: the writes made to the named file while it is open reach the file
// together, as one replacement, when it is committed, so that a crash at any
// moment leaves the file as the previous save or this one wrote it. Reads
// meanwhile see the writes. Without a commit (a failure on the way) the file
// stays as it was.
class TIniSave {
 public:
  // Points the store at the file (SetIniFile) and opens the save.
  TIniSave(TIniCtrl& ini, const std::string& fileName);
  ~TIniSave();
  TIniSave(const TIniSave&) = delete;
  TIniSave& operator=(const TIniSave&) = delete;

  // EIniError ("Unable to write to <file>") when the file cannot be written.
  void Commit();

 private:
  TIniCtrl& FIni;
};
