#include "config/IniDocument.h"

#include <array>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxValueLength = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case of every Windows-1251 byte: Latin letters plus the Cyrillic ones.
std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDF; ++c) table[c] = static_cast<unsigned char>(c + 32);
  constexpr unsigned char kPairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                         {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                         {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                                         {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}

// The name as the index knows it: trimmed, in lower case.
std::string Folded(std::string_view name) {
  static const std::array<unsigned char, 256> kFold = MakeFoldTable();
  name = Trim(name);
  std::string folded(name.size(), '\0');
  for (std::size_t i = 0; i < name.size(); ++i) {
    folded[i] = static_cast<char>(kFold[static_cast<unsigned char>(name[i])]);
  }
  return folded;
}

bool HasLineEnd(std::string_view line) {
  return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

// The line without its line end.
std::string_view Content(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  } else if (HasLineEnd(line)) {
    line.remove_suffix(1);
  }
  return line;
}

// "[name]" with blanks allowed around the line and the name; a missing "]"
// closes the name at the line end.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return Trim(line.substr(0, line.find(']')));
}

struct TKeyLine {
  std::string_view Key;
  std::string_view Value;
};

// Any other line with "=" gives a key; a line without one is ignored.
std::optional<TKeyLine> KeyLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TKeyLine{Trim(line.substr(0, equals)), line.substr(equals + 1)};
}

std::string_view ReaderValue(std::string_view raw) {
  raw = Trim(raw.substr(0, raw.find('\0')));
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return raw.substr(0, kMaxValueLength);
}

std::string KeyLineText(std::string_view key, std::string_view value) {
  std::string text;
  text.reserve(key.size() + value.size() + 3);
  text.append(key).append("=").append(value).append(kLineEnd);
  return text;
}

}  // namespace

TIniDocument::TIniDocument(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) {
    FMark = kUtf8Mark;
    text.remove_prefix(kUtf8Mark.size());
  }
  FSections.emplace_back();
  // A line ends at CR LF, at LF, or at a lone CR, as files saved on any
  // system have them.
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      end = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      end += 2;
    } else {
      end += 1;
    }
    AddLine(std::string(text.substr(0, end)));
    text.remove_prefix(end);
  }
}

void TIniDocument::AddLine(std::string line) {
  const std::string_view content = Content(line);
  if (const auto name = SectionName(content)) {
    FByName[Folded(*name)].push_back(FSections.size());
    FSections.emplace_back().Header = std::move(line);
    return;
  }
  TSection& section = FSections.back();
  // Lines before the first section are kept but never read.
  if (FSections.size() > 1) {
    if (const auto keyLine = KeyLine(content)) {
      section.Keys.try_emplace(Folded(keyLine->Key), section.Lines.size());
      section.LastKeyLine = section.Lines.size();
    }
  }
  section.Lines.push_back(std::move(line));
}

std::string TIniDocument::Text() const {
  std::size_t size = FMark.size();
  for (const TSection& section : FSections) {
    if (section.Erased) continue;
    size += section.Header.size();
    for (const std::string& line : section.Lines) size += line.size();
  }
  std::string text;
  text.reserve(size);
  text.append(FMark);
  for (const TSection& section : FSections) {
    if (section.Erased) continue;
    text.append(section.Header);
    for (const std::string& line : section.Lines) text.append(line);
  }
  return text;
}

std::optional<std::string_view> TIniDocument::Value(std::string_view section,
                                                    std::string_view key) const {
  const auto sections = FByName.find(Folded(section));
  if (sections == FByName.end()) return std::nullopt;
  const std::string folded = Folded(key);
  for (const std::size_t index : sections->second) {
    const TSection& s = FSections[index];
    const auto line = s.Keys.find(folded);
    if (line != s.Keys.end()) return ReaderValue(KeyLine(Content(s.Lines[line->second]))->Value);
  }
  return std::nullopt;
}

void TIniDocument::SetValue(std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::string foldedKey = Folded(key);
  const auto sections = FByName.find(Folded(section));
  if (sections != FByName.end()) {
    for (const std::size_t index : sections->second) {
      TSection& s = FSections[index];
      const auto line = s.Keys.find(foldedKey);
      if (line == s.Keys.end()) continue;
      std::string& text = s.Lines[line->second];
      // The key keeps its spelling in the file.
      text = KeyLineText(KeyLine(Content(text))->Key, value);
      return;
    }
  }
  TSection& target = sections != FByName.end() ? FSections[sections->second.front()]
                                               : AppendSection(Trim(section));
  InsertKeyLine(target, KeyLineText(Trim(key), value));
  target.Keys.emplace(foldedKey, *target.LastKeyLine);
}

std::string* TIniDocument::LastLine() {
  for (auto section = FSections.rbegin(); section != FSections.rend(); ++section) {
    if (section->Erased) continue;
    if (!section->Lines.empty()) return &section->Lines.back();
    if (!section->Header.empty()) return &section->Header;
  }
  return nullptr;
}

TIniDocument::TSection& TIniDocument::AppendSection(std::string_view name) {
  if (std::string* last = LastLine(); last != nullptr && !HasLineEnd(*last)) {
    last->append(kLineEnd);
  }
  FByName[Folded(name)].push_back(FSections.size());
  TSection& section = FSections.emplace_back();
  section.Header.append("[").append(name).append("]").append(kLineEnd);
  return section;
}

void TIniDocument::InsertKeyLine(TSection& section, std::string line) {
  const std::size_t at = section.LastKeyLine ? *section.LastKeyLine + 1 : 0;
  std::string& before = at == 0 ? section.Header : section.Lines[at - 1];
  if (!HasLineEnd(before)) before.append(kLineEnd);
  section.Lines.insert(section.Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  for (auto& [name, index] : section.Keys) {
    if (index >= at) ++index;
  }
  section.LastKeyLine = at;
}

void TIniDocument::EraseSection(std::string_view section) {
  const auto sections = FByName.find(Folded(section));
  if (sections == FByName.end()) return;
  for (const std::size_t index : sections->second) {
    TSection& s = FSections[index];
    s.Erased = true;
    s.Header.clear();
    s.Lines.clear();
    s.Keys.clear();
  }
  FByName.erase(sections);
}
