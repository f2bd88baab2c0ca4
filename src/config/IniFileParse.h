#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "config/IniDocument.h"

// The parse of one settings file, kept between operations so that a load of a
// thousand receivers parses the file once, not once per key. Before every use
// it is checked against the file (device, inode, size, modification and change
// time in nanoseconds), so a reader sees every change another program or
// another store made, as if it read the file anew.
//
// A file's times are only as fine as the kernel's clock tick: a second write
// within the same tick, keeping the size, leaves every one of those the same.
// So a parse taken while the file's change time is that close to now is
// "racily clean" and is not trusted later: each use reads the file again and
// compares it with the parse, until a read comes late enough to be trusted.
class TIniFileParse {
 public:
  // The document of the file as it is now: empty when there is no file,
  // nullptr when there is one that cannot be read. While it is edited it is
  // given out as it stands, unchecked.
  TIniDocument* Current(const std::string& path);

  // Why the last Current gave nullptr.
  const std::error_code& Error() const { return FError; }
  // The file was there at the last check.
  bool Exists() const { return FStamp && FStamp->Inode != 0; }
  // The document has edits not yet in the file.
  void SetEdited() { FEdited = true; }
  bool Edited() const { return FEdited; }
  // The bytes the document was parsed from or last stored as.
  const std::string& Text() const;
  // The edited document is now the file's content, text (written, or the
  // same as before).
  void Stored(std::string text);
  // The edits were not written: nothing is kept, the next use parses the file.
  void Drop();

  // Can a parse read at `now` from a file last changed at `changed` be
  // trusted later, when the file's times have not changed?
  static bool Trusted(const timespec& changed, const timespec& now);

 private:
  struct TStamp {
    dev_t Device = 0;
    ino_t Inode = 0;  // 0: no file
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    bool operator==(const TStamp& other) const;
  };

  std::unique_ptr<TIniDocument> FDocument;
  // What the last store wrote, while it differs from the document's source
  // (the file's content is held once, by the document).
  std::optional<std::string> FStored;
  // The file's stamp taken before the text was read; nothing after a store,
  // until the next use has compared the file's content.
  std::optional<TStamp> FStamp;
  bool FTrusted = false;
  bool FEdited = false;
  std::error_code FError;
};
