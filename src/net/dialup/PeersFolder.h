#pragma once

#include <string>
#include <vector>

#include "net/dialup/RasTypes.h"

// The phonebook of the pppd backend: one peers file per entry in a folder
// (/etc/ppp/peers by default), with the chat scripts written for them in its
// subfolder "chat/".
class TPeersFolder {
 public:
  explicit TPeersFolder(std::string folder);

  const std::string& Folder() const { return FFolder; }

  // The entry names: the regular files of the folder, sorted; backup files
  // ("name~", ".name") are skipped. False when the folder cannot be read.
  bool List(std::vector<std::string>& names) const;

  // Whether the name can be an entry: a plain file name that is safe to pass
  // to pppd and to quote in its options.
  static bool IsValidName(const std::string& name);
  bool Exists(const std::string& name) const;
  // The device named in the entry's peers file ("/dev/..."), empty when none.
  std::string Device(const std::string& name) const;
  // The value of the entry's "user" option, empty when none.
  std::string User(const std::string& name) const;

  // Writes the peers file (readable by its owner only, as it holds the
  // password) and the chat script. ERROR_INVALID_PARAMETER for a field that
  // cannot be written safely, ERROR_ALREADY_EXISTS for a name in use,
  // ERROR_CANNOT_OPEN_PHONEBOOK when the files cannot be written.
  int Write(const TNewEntry& entry) const;

  std::string ChatScriptPath(const std::string& name) const;
  // The peers file for the entry; the fields must have been checked.
  std::string PeersFileText(const TNewEntry& entry) const;

 private:
  std::vector<std::string> Words(const std::string& name) const;

  std::string FFolder;
};

// The command line that dials an entry of the folder: pppd stays in the
// foreground and writes its progress to standard output. pppd's own "call"
// only looks in /etc/ppp/peers, so an entry of another folder is named by its
// file.
std::vector<std::string> PppdCommandLine(const std::string& pppdPath, const TPeersFolder& peers,
                                         const std::string& entry);
