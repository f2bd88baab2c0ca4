#include "config/IniCtrl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/AsciiCase.h"
#include "platform/Cp1251.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

std::string RunningExecutableName() {
  const std::optional<std::string> exe = ExecutablePath();
  return exe ? fs::path(*exe).filename().string() : std::string("zelvar");
}

// Names may carry folders written on either system; only the file part counts.
std::string_view FilePart(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The folder's file of that name; settings files copied from Windows may differ
// in letter case from the names the program uses ("ZELVAR.INI"), so when the
// exact name is missing a file differing only in case is taken.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::error_code error;
  if (fs::exists(folder + name, error)) return folder + name;
  std::string found;
  fs::directory_iterator entry(folder.empty() ? "." : folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string candidate = entry->path().filename().string();
    if (SameIgnoringAsciiCase(candidate, name) && (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  return folder + (found.empty() ? name : found);
}

// Names and values as the file holds them. A line break would split the line
// and could forge keys or sections, so it is stored as a blank.
std::string ToFile(const std::string& text) {
  std::string converted = Utf8ToCp1251(text);
  for (char& c : converted) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return converted;
}

std::optional<int> ParseInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.starts_with('$')) {
    text.remove_prefix(1);
    base = 16;
  }
  const char* const end = text.data() + text.size();
  if (base == 16) {
    // Hexadecimal gives the 32-bit pattern: "$FFFFFFFF" is -1.
    std::uint32_t bits = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, bits, 16);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return static_cast<int>(bits);
  }
  int value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

TIniCtrl::TIniCtrl(std::string folder, std::string exeName)
    : FFolder(WithTrailingSlash(std::move(folder))),
      FExeName(exeName.empty() ? RunningExecutableName() : std::move(exeName)) {}

void TIniCtrl::SetIniFile(const std::string& name) {
  const bool hasExtension = FilePart(name).find('.') != std::string_view::npos;
  FIniFile = hasExtension || name.empty() ? name : name + ".INI";
}

std::string TIniCtrl::PlainName() const {
  std::string name(FilePart(FIniFile));
  if (name.empty()) {
    const std::string_view exe = FilePart(FExeName);
    name = std::string(exe.substr(0, exe.rfind('.'))) + ".INI";
  }
  return name;
}

std::string TIniCtrl::FileName() const { return FindInFolder(FFolder, PlainName()); }

TIniDocument* TIniCtrl::Current(std::string& fileName) {
  if (FLoadFile && FLoadIniFile == FIniFile) {
    fileName = *FLoadFile;
    if (!FLoadChecked) {
      TIniFileParse& parse = FParses[fileName];
      FLoadDocument = parse.Current(fileName);
      FLoadChecked = true;
      // The load goes on with the defaults; why the file gave none is told.
      if (FLoadDocument == nullptr) ReportSystemError("Unable to read " + fileName, parse.Error());
    }
    return FLoadDocument;
  }
  if (FSaveFile && FSaveIniFile == FIniFile) {
    fileName = *FSaveFile;
    return FParses[fileName].Current(fileName);
  }
  // The check of the parse looks at the file of the exact name anyway; only
  // when there is none is the folder searched.
  fileName = FFolder + PlainName();
  TIniFileParse& exact = FParses[fileName];
  TIniDocument* document = exact.Current(fileName);
  if (document == nullptr || exact.Exists()) return document;
  const std::string found = FileName();
  if (found == fileName) return document;
  fileName = found;
  return FParses[fileName].Current(fileName);
}

std::string TIniCtrl::ResolveSection(const std::string& section) {
  if (section.find_first_not_of(" \t") == std::string::npos) {
    return FLastSection.empty() ? "Common" : FLastSection;
  }
  FLastSection = section;
  return section;
}

std::optional<std::string> TIniCtrl::ReadValue(const std::string& section, const std::string& key) {
  const std::string name = ResolveSection(section);
  std::string fileName;
  const TIniDocument* document = Current(fileName);
  if (document == nullptr) return std::nullopt;
  const auto value = document->Value(ToFile(name), ToFile(key));
  if (!value) return std::nullopt;
  return Cp1251ToUtf8(*value);
}

void TIniCtrl::Edit(const std::string& section,
                    const std::function<void(TIniDocument&, const std::string&)>& change) {
  const std::string name = ToFile(ResolveSection(section));
  std::string fileName;
  TIniDocument* document = Current(fileName);
  // A file that is there but cannot be read is never replaced by a new one.
  if (document == nullptr) {
    throw EIniError("Unable to write to " + fileName, FParses[fileName].Error());
  }
  change(*document, name);
  FParses[fileName].SetEdited();
  if (FSaveFile != fileName) Store(fileName);
}

void TIniCtrl::Store(const std::string& fileName) {
  TIniFileParse& parse = FParses[fileName];
  if (!parse.Edited()) return;
  std::string text = parse.Current(fileName)->Text();
  if (text != parse.Text()) {
    // The read-only mark is honoured even where the rename would get past it.
    struct stat info {};
    const bool readOnly = ::stat(fileName.c_str(), &info) == 0 &&
                          ((info.st_mode & 0222) == 0 || ::access(fileName.c_str(), W_OK) != 0);
    // A link shared with other programs stays a link: its target is replaced.
    const std::error_code error = readOnly ? std::make_error_code(std::errc::permission_denied)
                                           : WriteFileAtomic(FinalLinkTarget(fileName), text);
    if (error) {
      parse.Drop();
      FLoadChecked = false;
      throw EIniError("Unable to write to " + fileName, error);
    }
  }
  parse.Stored(std::move(text));
}

bool TIniCtrl::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
  const auto text = ReadValue(section, key);
  const auto value = text ? ParseInteger(*text) : std::nullopt;
  return value ? *value != 0 : defaultValue;
}

int TIniCtrl::ReadInteger(const std::string& section, const std::string& key, int defaultValue) {
  const auto text = ReadValue(section, key);
  return (text ? ParseInteger(*text) : std::nullopt).value_or(defaultValue);
}

std::string TIniCtrl::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
  return ReadValue(section, key).value_or(defaultValue);
}

std::chrono::seconds TIniCtrl::ReadTime(const std::string& section, const std::string& key,
                                        std::chrono::seconds defaultValue) {
  const std::string text = ReadString(section, key, TimeText(defaultValue));
  if (const auto time = ParseTimeText(text)) return *time;
  throw EConvertError("'" + text + "' is not a valid time");
}

void TIniCtrl::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniCtrl::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniCtrl::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  Edit(section, [&](TIniDocument& document, const std::string& name) {
    document.SetValue(name, ToFile(key), ToFile(value));
  });
}

void TIniCtrl::WriteTime(const std::string& section, const std::string& key,
                         std::chrono::seconds value) {
  WriteString(section, key, TimeText(value));
}

void TIniCtrl::EraseSection(const std::string& section) {
  Edit(section,
       [](TIniDocument& document, const std::string& name) { document.EraseSection(name); });
}

TIniLoad::TIniLoad(TIniCtrl& ini, const std::string& fileName) : FIni(ini) {
  FIni.SetIniFile(fileName);
  FIni.FLoadIniFile = FIni.FIniFile;
  FIni.FLoadFile = FIni.FileName();
  FIni.FLoadChecked = false;
}

TIniLoad::~TIniLoad() { FIni.FLoadFile.reset(); }

TIniSave::TIniSave(TIniCtrl& ini, const std::string& fileName) : FIni(ini) {
  FIni.SetIniFile(fileName);
  FIni.FSaveIniFile = FIni.FIniFile;
  FIni.FSaveFile = FIni.FileName();
}

TIniSave::~TIniSave() {
  if (!FIni.FSaveFile) return;
  // Edits that were never written must not be read as the file's.
  const auto parse = FIni.FParses.find(*FIni.FSaveFile);
  if (parse != FIni.FParses.end() && parse->second.Edited()) parse->second.Drop();
  FIni.FSaveFile.reset();
}

void TIniSave::Commit() {
  const std::string fileName = FIni.FSaveFile.value_or(std::string());
  FIni.FSaveFile.reset();
  if (!fileName.empty()) FIni.Store(fileName);
}
