#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/NumberText.h"

class TIniDocument;

// A settings operation that failed: "Unable to write to <file>".
class EIniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed settings in INI files of one folder (the program folder). Every
// operation reads the file anew, and every write replaces it at once, safely:
// a failed write leaves the old file as it was and raises EIniError. Strings
// are UTF-8 here and Windows-1251 in the file.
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
  std::string ResolveSection(const std::string& section);
  // The file's bytes; empty when there is no file, nothing when there is one
  // that cannot be read.
  std::optional<std::string> ReadContent(const std::string& fileName) const;
  // The value in UTF-8, or nothing when the file, section or key is missing.
  std::optional<std::string> ReadValue(const std::string& section, const std::string& key);
  // Applies a change to the file's content (given the section as the file
  // spells it) and stores the result when it differs.
  void Edit(const std::string& section,
            const std::function<void(TIniDocument&, const std::string&)>& change);

  std::string FFolder;
  std::string FExeName;
  std::string FIniFile = "Zelvar.ini";
  std::string FLastSection;
};
