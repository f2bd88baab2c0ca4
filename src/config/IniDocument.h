#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/OffsetSet.h"

// The text of one INI file, in its on-disk code page, with the lookups and
// edits the settings store needs. Names and values given here are in that code
// page too. Every line an edit does not touch keeps its bytes, its own line end
// included (CR LF, LF or a lone CR); the lines an edit writes end in CR LF.
//
// The text is kept as it came, with an index of its sections and of the first
// line of each key, some bytes each; a line that is neither costs nothing, so
// a file of millions of blank lines or headers takes a small multiple of its
// size. An edit is kept beside the text (a line that replaces a line of it, the
// lines added to a section, the sections erased and those added at the end)
// until Text() puts them together.
//
// Section and key names match without regard to letter case (Latin and
// Cyrillic) and to blanks around them. Sections of one name are one section in file order: a read
// takes the first matching key, a write replaces it or adds the key to the first such section, and
// erasing removes them all.
class TIniDocument {
 public:
  // Texts up to 4 GB (the files read are far smaller).
  explicit TIniDocument(std::string text);

  // The text the document was made from.
  const std::string& Source() const { return FSource; }
  // The text with the edits.
  std::string Text() const;

  // The value as a reader sees it: up to a NUL byte, without the blanks around
  // it and without a pair of enclosing quotes (" or '), at most 2047 bytes.
  // Nothing when the section or the key is missing.
  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;

  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void EraseSection(std::string_view section);

 private:
  using TOffset = std::uint32_t;

  // A section of the text: its header line begins at Header; it ends where
  // the next one begins.
  struct TSectionAt {
    TOffset Header;
    TOffset Name;  // the first section of its name, which stands for the name
  };

  // Lines an edit wrote (as many as the program writes, each a string of its
  // own): the key lines added to a section of the text, or a section added at
  // the end with its header.
  struct TAddedLines {
    std::string Header;  // empty for lines added to a section of the text
    std::vector<std::string> Lines;
    std::unordered_map<std::string, std::size_t> Keys;  // folded key -> its line
  };

  std::string_view LineAt(TOffset begin) const;
  TOffset SectionEnd(std::size_t index) const;
  std::size_t SectionOf(TOffset line) const;
  std::string_view NameOf(TOffset section) const;
  std::string_view KeyOf(TOffset line) const;
  std::uint64_t KeyHash(TOffset name, std::string_view key) const;
  void AddLine(TOffset begin, std::string_view line);

  // The name of a section of the text, unless it is erased.
  std::optional<TOffset> FindName(std::string_view folded) const;
  // The first line of the key in the sections of the name.
  std::optional<TOffset> FindKey(TOffset name, std::string_view folded) const;
  // The line of the text as the document has it now.
  std::string_view CurrentLine(TOffset line) const;
  // Where the lines added to the name go: after the last key line of its
  // first section, else after its header.
  TOffset AnchorOf(TOffset name);
  void EraseSourceSections(TOffset name);
  // The lines already written to the end of the text say it has ended.
  void EndSource(TOffset at);

  std::string FSource;
  TOffset FStart = 0;                 // after a byte-order mark, which is kept as it was
  std::vector<TSectionAt> FSections;  // in file order
  TOffsetSet FNames;                  // the first section of each name
  TOffsetSet FKeys;                   // the first line of each key of each name

  std::map<TOffset, std::string> FReplaced;       // a key line of the text -> the line in its place
  std::map<TOffset, TAddedLines> FAdded;          // where in the text -> the lines added there
  std::unordered_map<TOffset, TOffset> FAnchors;  // name -> where its added lines go
  std::unordered_set<TOffset> FErased;            // names whose sections of the text are gone
  std::vector<TAddedLines> FAppended;  // sections after the text; an erased one has no header
  std::unordered_map<std::string, std::size_t> FAppendedByName;  // folded name -> section
  // The text's last line, which has no line end, gets one when something
  // follows it.
  bool FEndSource = false;
};
