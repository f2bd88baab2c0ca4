/*
 * Keeps the settings text unchanged and records edits beside it, so that Text rebuilds the file
 * with every unedited byte as it was. The constructor indexes the text once: each section header
 * under a hash of its case-folded name, and each key's first line within a name under a hash of
 * name and key, with lines known by their byte offset. SetValue puts a changed key line in
 * FReplaced, a key new to an existing section among the lines added after that section's last key
 * line, and a key of a new section in an appended section. EraseSection marks a name erased and
 * drops its edits. Value searches in the same order, and Text merges the source with the replaced,
 * added and erased places in offset order, then writes the appended sections.
 */
#include "config/IniDocument.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace {

// Every line an edit writes ends in CR LF, whatever the file's own lines end with.
constexpr std::string_view kLineEnd = "\r\n";
// The UTF-8 byte order mark: Text keeps it, but it is not read as part of the first line.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// Values read are cut to this many bytes; the stored line keeps its whole text.
constexpr std::size_t kMaxValueLength = 2047;

// CR counts as a blank, so Trim removes it from names and values; LF does not.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case of every Windows-1251 byte: Latin letters plus the Cyrillic ones.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  // Starts as the identity, so bytes not changed below fold to themselves; each listed pair maps
  // its first byte to its second, not back.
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

// Built at compile time, so Fold is one table lookup per byte.
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// The name as the added lines' index knows it: trimmed, in lower case.
std::string Folded(std::string_view name) {
  name = Trim(name);
  std::string folded(name.size(), '\0');
  for (std::size_t i = 0; i < name.size(); ++i) folded[i] = static_cast<char>(Fold(name[i]));
  return folded;
}

// Of trimmed names, those that match have the same hash.
std::uint64_t FoldedHash(std::string_view name) {
  // Bytes are folded before hashing, so names differing only in case hash alike; blanks are hashed
  // as they are, so callers pass trimmed names.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) hash = (hash ^ Fold(c)) * 1099511628211ull;
  return hash;
}

// "Main" and "MAIN" match; "Main" and "Main " do not, as the lengths must agree.
bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Fold(x) == Fold(y); });
}

bool HasLineEnd(std::string_view line) {
  return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

// A line ends at CR LF, at LF, or at a lone CR, as files saved on any system
// have them. The length of the text's first line, its line end included.
std::size_t FirstLineLength(std::string_view text) {
  // A plain loop: find_first_of looks each byte up in the set of two.
  std::size_t end = 0;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  // A text with no line end is one line of its whole length.
  if (end == text.size()) return end;
  // Examples: "ab\r\ncd" gives 4, "ab\rcd" gives 3, and "ab" gives 2.
  return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

// The line without its line end.
std::string_view Content(std::string_view line) {
  // CR LF is checked first, so "x\r\n" gives "x" and not "x\r".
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
  // Examples: "  [ Main ]  " gives "Main", "[Main" gives "Main", and "x=[1]" gives nothing, as the
  // trimmed line must start with "[".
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
  // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". The key is trimmed; the
  // value stays raw for ReaderValue.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TKeyLine{Trim(line.substr(0, equals)), line.substr(equals + 1)};
}

// The line must hold an "=". Example: " k = 'a b' " gives "a b", while "k=\"x'" keeps its quotes,
// as they do not match.
std::string_view ReaderValue(std::string_view line) {
  std::string_view raw = KeyLine(Content(line))->Value;
  raw = Trim(raw.substr(0, raw.find('\0')));
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return raw.substr(0, kMaxValueLength);
}

std::string KeyLineText(std::string_view key, std::string_view value) {
  std::string text;
  // The extra room is for the "=" and the CR LF.
  text.reserve(key.size() + value.size() + 3);
  text.append(key).append("=").append(value).append(kLineEnd);
  return text;
}

}  // namespace

TIniDocument::TIniDocument(std::string text) : FSource(std::move(text)) {
  // Keeps the size, and so every offset, below the largest TOffset, which Text uses as kNowhere.
  if (FSource.size() >= std::numeric_limits<TOffset>::max()) {
    throw std::length_error("settings text over 4 GB");
  }
  if (std::string_view(FSource).starts_with(kUtf8Mark)) FStart = kUtf8Mark.size();
  // Each line is indexed at its byte offset; the edits and Text name lines by that offset.
  for (TOffset at = FStart; at < FSource.size();) {
    // An empty line, of which a file may hold millions, is nothing to look at.
    if (FSource[at] == '\n' || FSource[at] == '\r') {
      // Line-end bytes are passed one at a time, so a line always begins at some other byte.
      ++at;
      continue;
    }
    const std::string_view line = LineAt(at);
    AddLine(at, line);
    at += static_cast<TOffset>(line.size());
  }
}

std::string_view TIniDocument::LineAt(TOffset begin) const {
  const std::string_view rest = std::string_view(FSource).substr(begin);
  return rest.substr(0, FirstLineLength(rest));
}

TIniDocument::TOffset TIniDocument::SectionEnd(std::size_t index) const {
  // A section spans from its header to the next header or to the text's end; lines before the
  // first header belong to no section.
  return index + 1 < FSections.size() ? FSections[index + 1].Header
                                      : static_cast<TOffset>(FSource.size());
}

std::size_t TIniDocument::SectionOf(TOffset line) const {
  // Finds the last section whose header is at or before the line. The line must lie after the
  // first header, as every indexed key line does.
  const auto after = std::upper_bound(
      FSections.begin(), FSections.end(), line,
      [](TOffset offset, const TSectionAt& section) { return offset < section.Header; });
  return static_cast<std::size_t>(after - FSections.begin()) - 1;
}

// These two look at no more of the line than they need: each lookup of the
// index calls them.
std::string_view TIniDocument::NameOf(TOffset section) const {
  const std::string_view line = std::string_view(FSource).substr(FSections[section].Header);
  // The section is an index into FSections. Its header holds a "[", as the constructor found it
  // there.
  const std::size_t begin = line.find('[') + 1;
  std::size_t end = begin;
  while (end < line.size() && line[end] != ']' && line[end] != '\r' && line[end] != '\n') ++end;
  return Trim(line.substr(begin, end - begin));
}

std::string_view TIniDocument::KeyOf(TOffset line) const {
  // An indexed line has its "=" before its end.
  const std::string_view text = std::string_view(FSource).substr(line);
  return Trim(text.substr(0, text.find('=')));
}

std::uint64_t TIniDocument::KeyHash(TOffset name, std::string_view key) const {
  // The name (the index of its first section) is mixed in, so one key in two names hashes apart;
  // FindKey's comparison settles any collision.
  return FoldedHash(key) + name * 0xC2B2AE3D27D4EB4Full;
}

void TIniDocument::AddLine(TOffset begin, std::string_view line) {
  const std::string_view content = Content(line);
  // A header that repeats an earlier name, in any letter case, takes that first section's index as
  // its Name; only first sections enter FNames.
  if (const auto name = SectionName(content)) {
    const auto index = static_cast<TOffset>(FSections.size());
    const std::uint64_t hash = FoldedHash(*name);
    const auto first =
        FNames.Find(hash, [&](TOffset section) { return SameFolded(NameOf(section), *name); });
    FSections.push_back({begin, first.value_or(index)});
    if (!first) FNames.Add(index, hash);
    return;
  }
  // Lines before the first section are kept but never read; a later line of
  // a key is never read either.
  const auto keyLine = FSections.empty() ? std::nullopt : KeyLine(content);
  if (!keyLine) return;
  const TOffset name = FSections.back().Name;
  // Only the first line of a key within a name is indexed, across repeated sections too: for "[A]
  // x=1 … [A] x=2" a read gives "1".
  if (FindKey(name, keyLine->Key)) return;
  FKeys.Add(begin, KeyHash(name, keyLine->Key));
}

std::optional<TIniDocument::TOffset> TIniDocument::FindName(std::string_view name) const {
  const auto first = FNames.Find(
      FoldedHash(name), [&](TOffset section) { return SameFolded(NameOf(section), name); });
  // An erased name is not found, so a later SetValue of it starts an appended section.
  if (!first || FErased.count(*first) != 0) return std::nullopt;
  return first;
}

std::optional<TIniDocument::TOffset> TIniDocument::FindKey(TOffset name,
                                                           std::string_view key) const {
  // Most names have one section, whose lines need no search.
  const TOffset firstBegin = FSections[name].Header;
  const TOffset firstEnd = SectionEnd(name);
  return FKeys.Find(KeyHash(name, key), [&](TOffset line) {
    // Lines in the name's first section pass on offset alone; any other line must lie in a section
    // with the same Name. The header itself is no key line, hence the strict bound.
    return SameFolded(KeyOf(line), key) &&
           ((line > firstBegin && line < firstEnd) || FSections[SectionOf(line)].Name == name);
  });
}

std::string_view TIniDocument::CurrentLine(TOffset line) const {
  const auto replaced = FReplaced.find(line);
  // An edited line is read from its replacement; FSource itself is never changed.
  return replaced != FReplaced.end() ? std::string_view(replaced->second) : LineAt(line);
}

namespace {

template <typename TAdded>
std::optional<std::string_view> AddedValue(const TAdded& added, std::string_view key) {
  // Keys maps the folded key to its line's index in Lines.
  const auto found = added.Keys.find(Folded(key));
  if (found == added.Keys.end()) return std::nullopt;
  return ReaderValue(added.Lines[found->second]);
}

// The key's line among lines an edit wrote, replaced or added after them.
template <typename TAdded>
void SetAddedValue(TAdded& added, std::string_view key, std::string_view value) {
  // A new key's index is the size before the push, which is where its line goes.
  const auto [found, isNew] = added.Keys.try_emplace(Folded(key), added.Lines.size());
  if (isNew) {
    added.Lines.push_back(KeyLineText(key, value));
    return;
  }
  std::string& line = added.Lines[found->second];
  // The key keeps the spelling it was first written with.
  line = KeyLineText(KeyLine(Content(line))->Key, value);
}

template <typename TAdded>
std::size_t SizeOf(const TAdded& added) {
  std::size_t size = added.Header.size();
  for (const std::string& line : added.Lines) size += line.size();
  return size;
}

}  // namespace

std::optional<std::string_view> TIniDocument::Value(std::string_view section,
                                                    std::string_view key) const {
  section = Trim(section);
  key = Trim(key);
  if (const auto name = FindName(section)) {
    // The search order is the indexed line, then the lines added to the name's first section, then
    // an appended section of that name.
    if (const auto line = FindKey(*name, key)) return ReaderValue(CurrentLine(*line));
    const auto anchor = FAnchors.find(*name);
    if (anchor == FAnchors.end()) return std::nullopt;
    return AddedValue(FAdded.at(anchor->second), key);
  }
  const auto appended = FAppendedByName.find(Folded(section));
  if (appended == FAppendedByName.end()) return std::nullopt;
  return AddedValue(FAppended[appended->second], key);
}

void TIniDocument::SetValue(std::string_view section, std::string_view key,
                            std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (const auto name = FindName(section)) {
    if (const auto line = FindKey(*name, key)) {
      // The key keeps its spelling in the file.
      std::string text = KeyLineText(KeyLine(Content(CurrentLine(*line)))->Key, value);
      // The replacement keeps the line's offset, so Text puts it where the old line was.
      FReplaced[*line] = std::move(text);
      return;
    }
    // A key new to the section goes after the last key line of the name's first section.
    const TOffset anchor = AnchorOf(*name);
    SetAddedValue(FAdded[anchor], key, value);
    // When that place is the source's end, Text must first end the last line.
    EndSource(anchor);
    return;
  }
  // A section new to the file, or erased from it, is appended after the source; its index in
  // FAppended is the count before emplace_back.
  const auto [appended, isNew] = FAppendedByName.try_emplace(Folded(section), FAppended.size());
  if (isNew) {
    // The appended header must start a line of its own.
    EndSource(static_cast<TOffset>(FSource.size()));
    FAppended.emplace_back().Header.append("[").append(section).append("]").append(kLineEnd);
  }
  SetAddedValue(FAppended[appended->second], key, value);
}

TIniDocument::TOffset TIniDocument::AnchorOf(TOffset name) {
  // The place is worked out once per name and kept, so later additions join the same lines.
  const auto [anchor, isNew] = FAnchors.try_emplace(name, 0);
  if (!isNew) return anchor->second;
  // The name stands for its first section.
  const TOffset end = SectionEnd(name);
  TOffset at = FSections[name].Header;
  at += static_cast<TOffset>(LineAt(at).size());
  anchor->second = at;
  // Example: in "[A]\r\nx=1\r\n\r\n[B]" the place is 10, after "x=1\r\n", so added keys come
  // before the blank line. A section without key lines gets the place just after its header.
  while (at < end) {
    const std::string_view line = LineAt(at);
    at += static_cast<TOffset>(line.size());
    if (KeyLine(Content(line))) anchor->second = at;
  }
  return anchor->second;
}

void TIniDocument::EndSource(TOffset at) {
  // Only ever set, never cleared: once any addition lands at the end, Text adds a line end to a
  // source that lacks one.
  if (at == FSource.size()) FEndSource = true;
}

void TIniDocument::EraseSection(std::string_view section) {
  section = Trim(section);
  // A name may be both in the source and appended (erased, then written again), so both are
  // cleared.
  if (const auto name = FindName(section)) EraseSourceSections(*name);
  const auto appended = FAppendedByName.find(Folded(section));
  if (appended != FAppendedByName.end()) {
    // The entry is emptied, not removed, so the indices FAppendedByName holds for other sections
    // stay valid; an emptied section writes nothing.
    FAppended[appended->second] = TAddedLines();
    FAppendedByName.erase(appended);
  }
}

void TIniDocument::EraseSourceSections(TOffset name) {
  FErased.insert(name);
  if (const auto anchor = FAnchors.find(name); anchor != FAnchors.end()) {
    FAdded.erase(anchor->second);
    FAnchors.erase(anchor);
  }
  // Repeats of a name come after its first section, so the search starts at the name's index. The
  // replacements in each of them go, from header to section end.
  for (std::size_t index = name; index < FSections.size(); ++index) {
    if (FSections[index].Name != name) continue;
    FReplaced.erase(FReplaced.lower_bound(FSections[index].Header),
                    FReplaced.lower_bound(SectionEnd(index)));
  }
}

std::string TIniDocument::Text() const {
  constexpr TOffset kNowhere = std::numeric_limits<TOffset>::max();
  // Room enough at once: a text grown past it would for a moment be held
  // twice over.
  std::size_t size = FSource.size() + kLineEnd.size();
  // The room covers the source, every edit and one possible added line end.
  for (const auto& [line, replacement] : FReplaced) size += replacement.size();
  for (const auto& [at, added] : FAdded) size += SizeOf(added);
  for (const TAddedLines& section : FAppended) size += SizeOf(section);
  std::string text;
  text.reserve(size);
  text.append(FSource, 0, FStart);
  TOffset at = FStart;
  const auto copyTo = [&](TOffset end) {
    if (end <= at) return;
    text.append(FSource, at, end - at);
    // When the copy reaches the source's end and additions follow, a last line without a line end
    // gets CR LF.
    if (end == FSource.size() && FEndSource && !HasLineEnd(FSource)) text.append(kLineEnd);
    at = end;
  };
  auto replaced = FReplaced.begin();
  auto added = FAdded.begin();
  // With nothing erased, the scan of sections is skipped.
  std::size_t erased = FErased.empty() ? FSections.size() : 0;
  for (;;) {
    while (erased < FSections.size() && FErased.count(FSections[erased].Name) == 0) ++erased;
    const TOffset erasedAt = erased < FSections.size() ? FSections[erased].Header : kNowhere;
    const TOffset replacedAt = replaced != FReplaced.end() ? replaced->first : kNowhere;
    const TOffset addedAt = added != FAdded.end() ? added->first : kNowhere;
    // Edits are met in offset order: the next erased header, replaced line or place of added
    // lines.
    const TOffset next = std::min({erasedAt, replacedAt, addedAt});
    if (next == kNowhere) break;
    copyTo(next);
    // Lines added at a place end the section before it.
    if (addedAt == next) {
      // At one offset the added lines go first, so lines placed at the next section's header stay
      // with the section before it, even when that next section is erased.
      for (const std::string& line : added->second.Lines) text.append(line);
      ++added;
    } else if (erasedAt == next) {
      // The erased section's lines, header included, are skipped; later repeats of the name are
      // met as the scan goes on.
      at = SectionEnd(erased++);
    } else {
      text.append(replaced->second);
      // The original line and its line end are skipped, since the replacement carries its own CR
      // LF.
      at = next + static_cast<TOffset>(LineAt(next).size());
      ++replaced;
    }
  }
  copyTo(static_cast<TOffset>(FSource.size()));
  // Appended sections follow the source in the order of their first write.
  for (const TAddedLines& section : FAppended) {
    text.append(section.Header);
    for (const std::string& line : section.Lines) text.append(line);
  }
  return text;
}
