#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of one INI file, in its on-disk code page, with the lookups and
// edits the settings store needs. Names and values given here are in that code
// page too. Edits splice the text, so every line they do not touch keeps its
// bytes, its line end included; the lines they write end in CR LF.
//
// Section and key names match without regard to letter case (Latin and
// Cyrillic) and to blanks around them. Sections of one name are one section in file order: a read
// takes the first matching key, a write replaces it or adds the key to the first such section, and
// erasing removes them all.
class TIniDocument {
 public:
  explicit TIniDocument(std::string text);

  const std::string& Text() const { return FText; }

  // The value as a reader sees it: up to a NUL byte, without the blanks around
  // it and without a pair of enclosing quotes (" or '), at most 2047 bytes.
  // Nothing when the section or the key is missing.
  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;

  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void EraseSection(std::string_view section);

 private:
  struct TLine {
    std::size_t Begin;   // first byte of the line
    std::size_t Length;  // up to its LF
    std::size_t End;     // first byte of the next line
  };

  std::string_view Content(const TLine& line) const;
  std::size_t FirstLine() const;
  TLine LineAt(std::size_t begin) const;
  // Replaces the bytes [begin, end).
  void Splice(std::size_t begin, std::size_t end, std::string_view insert);

  std::string FText;
};
