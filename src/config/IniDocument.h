#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The text of one INI file, in its on-disk code page, with the lookups and
// edits the settings store needs. Names and values given here are in that code
// page too. The text is parsed once into lines and an index of sections and
// keys, so a lookup or an edit costs no scan of the file. Every line an edit
// does not touch keeps its bytes, its own line end included (CR LF, LF or a
// lone CR); the lines an edit writes end in CR LF.
//
// Section and key names match without regard to letter case (Latin and
// Cyrillic) and to blanks around them. Sections of one name are one section in file order: a read
// takes the first matching key, a write replaces it or adds the key to the first such section, and
// erasing removes them all.
class TIniDocument {
 public:
  explicit TIniDocument(std::string_view text);

  std::string Text() const;

  // The value as a reader sees it: up to a NUL byte, without the blanks around
  // it and without a pair of enclosing quotes (" or '), at most 2047 bytes.
  // Nothing when the section or the key is missing.
  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;

  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void EraseSection(std::string_view section);

 private:
  struct TSection {
    std::string Header;              // its line, line end included; empty before the first section
    std::vector<std::string> Lines;  // the lines up to the next header, line ends included
    // Folded key name -> the first line of it; a later line of the same key is never read.
    std::unordered_map<std::string, std::size_t> Keys;
    std::optional<std::size_t> LastKeyLine;  // a new key goes after it, else after the header
    bool Erased = false;
  };

  void AddLine(std::string line);
  std::string* LastLine();
  TSection& AppendSection(std::string_view name);
  void InsertKeyLine(TSection& section, std::string line);

  std::string FMark;                // a byte-order mark, left by some editors, kept as it was
  std::vector<TSection> FSections;  // the first holds the lines before any section
  // Folded section name -> its sections in file order (erased ones dropped).
  std::unordered_map<std::string, std::vector<std::size_t>> FByName;
};
