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

bool SameName(std::string_view a, std::string_view b) {
  static const std::array<unsigned char, 256> kFold = MakeFoldTable();
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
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

TIniDocument::TIniDocument(std::string text) : FText(std::move(text)) {}

std::string_view TIniDocument::Content(const TLine& line) const {
  return std::string_view(FText).substr(line.Begin, line.Length);
}

std::size_t TIniDocument::FirstLine() const {
  // A byte-order mark, left by some editors, is not part of the first line.
  return FText.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
}

// Lines are found while scanning, so a lookup stops at its key and an edit
// costs no index of the whole file.
TIniDocument::TLine TIniDocument::LineAt(std::size_t begin) const {
  const std::size_t newline = FText.find('\n', begin);
  const std::size_t end = newline == std::string::npos ? FText.size() : newline + 1;
  // A CR before the LF stays in the line; it is a blank like any other.
  const std::size_t length = (newline == std::string::npos ? FText.size() : newline) - begin;
  return {begin, length, end};
}

void TIniDocument::Splice(std::size_t begin, std::size_t end, std::string_view insert) {
  FText.replace(begin, end - begin, insert);
}

std::optional<std::string_view> TIniDocument::Value(std::string_view section,
                                                    std::string_view key) const {
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  for (std::size_t at = FirstLine(); at < FText.size();) {
    const TLine line = LineAt(at);
    at = line.End;
    const std::string_view content = Content(line);
    if (const auto name = SectionName(content)) {
      inSection = SameName(*name, section);
    } else if (inSection) {
      const auto keyLine = KeyLine(content);
      if (keyLine && SameName(keyLine->Key, key)) return ReaderValue(keyLine->Value);
    }
  }
  return std::nullopt;
}

void TIniDocument::SetValue(std::string_view section, std::string_view key,
                            std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  bool inFirstSection = false;
  std::optional<TLine> anchor;  // the line a new key goes after
  for (std::size_t at = FirstLine(); at < FText.size();) {
    const TLine line = LineAt(at);
    at = line.End;
    const std::string_view content = Content(line);
    if (const auto name = SectionName(content)) {
      inSection = SameName(*name, section);
      inFirstSection = inSection && !anchor;
      if (inFirstSection) anchor = line;
      continue;
    }
    if (!inSection) continue;
    const auto keyLine = KeyLine(content);
    if (!keyLine) continue;
    if (SameName(keyLine->Key, key)) {
      // The key keeps its spelling in the file.
      Splice(line.Begin, line.End, KeyLineText(keyLine->Key, value));
      return;
    }
    if (inFirstSection) anchor = line;
  }

  const std::string newLine = KeyLineText(key, value);
  if (anchor) {
    const TLine& line = *anchor;
    const bool hasLineEnd = line.End > line.Begin + line.Length;
    Splice(line.End, line.End, hasLineEnd ? newLine : std::string(kLineEnd) + newLine);
    return;
  }
  std::string tail;
  if (!FText.empty() && FText.back() != '\n') tail.append(kLineEnd);
  tail.append("[").append(section).append("]").append(kLineEnd).append(newLine);
  Splice(FText.size(), FText.size(), tail);
}

void TIniDocument::EraseSection(std::string_view section) {
  section = Trim(section);
  std::string kept = FText.substr(0, FirstLine());
  kept.reserve(FText.size());
  bool inSection = false;
  for (std::size_t at = FirstLine(); at < FText.size();) {
    const TLine line = LineAt(at);
    at = line.End;
    if (const auto name = SectionName(Content(line))) inSection = SameName(*name, section);
    if (!inSection) kept.append(FText, line.Begin, line.End - line.Begin);
  }
  FText = std::move(kept);
}
