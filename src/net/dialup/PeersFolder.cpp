/*
 * Keeps the pppd phonebook as a folder of peers files, with the chat scripts written for them
 * under its "chat/" subfolder. Reading goes through the words of a peers file, with '#' comments
 * stripped and enclosing double quotes removed. Write checks each field against what pppd options
 * and the chat shell command can quote, reserves the name with an exclusive create, then writes
 * the chat script and the peers file. PppdCommandLine turns an entry into the pppd arguments that
 * dial it.
 */
#include "net/dialup/PeersFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "net/dialup/ChatScript.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

namespace fs = std::filesystem;

namespace {

// Characters that would break out of the quoting of pppd options or of the
// shell command that runs chat.
bool HasUnsafeCharacter(const std::string& text) {
  // Any control byte, DEL, quote, backslash, dollar or backquote counts; bytes above 0x7F pass, so
  // UTF-8 text is allowed.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '$' ||
           c == '`';
  });
}

// The number as chat sends it: blanks, dashes and brackets dropped.
std::string DialString(const std::string& number) {
  // For example "+7 (495) 123-45-67" gives "+74951234567"; any other character is kept for
  // IsDialString to judge.
  std::string digits;
  for (const char c : number) {
    if (c != ' ' && c != '-' && c != '(' && c != ')') digits += c;
  }
  return digits;
}

bool IsDialString(const std::string& digits) {
  // Only digits and the characters +*#, and W, P, T in either case; an empty result, as from a
  // number of only blanks and dashes, is refused.
  return !digits.empty() && digits.find_first_not_of("0123456789+*#,WwPpTt") == std::string::npos;
}

std::string DevicePath(const std::string& device) {
  // "ttyS0" becomes "/dev/ttyS0"; a name already under /dev/ is kept as given.
  return device.rfind("/dev/", 0) == 0 ? device : "/dev/" + device;
}

bool IsDevicePath(const std::string& path) {
  // Longer than the five characters of "/dev/", with no ".." to climb out of it, and only letters,
  // digits, '/', '_', '.' and '-'.
  return path.size() > 5 && path.find("..") == std::string::npos &&
         path.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/_.-") ==
             std::string::npos;
}

}  // namespace

TPeersFolder::TPeersFolder(std::string folder) : FFolder(WithTrailingSlash(std::move(folder))) {}

bool TPeersFolder::List(std::vector<std::string>& names) const {
  names.clear();
  std::error_code error;
  // The error_code form makes an unreadable folder give false instead of throwing.
  fs::directory_iterator it(FFolder, error);
  if (error) return false;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) && IsValidName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool TPeersFolder::IsValidName(const std::string& name) {
  // A leading dot or trailing tilde excludes hidden and backup files; no '/' keeps the name inside
  // the folder.
  return !name.empty() && name.size() <= 256 && name.front() != '.' && name.back() != '~' &&
         name.find('/') == std::string::npos && !HasUnsafeCharacter(name);
}

bool TPeersFolder::Exists(const std::string& name) const {
  std::error_code error;
  return IsValidName(name) && fs::is_regular_file(FFolder + name, error);
}

std::vector<std::string> TPeersFolder::Words(const std::string& name) const {
  std::vector<std::string> words;
  // A missing or unreadable file gives no words, so Device and User then return empty.
  const auto text = ReadWholeFile(FFolder + name);
  if (!text) return words;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Text from the first '#' on a line is dropped; a word wrapped in double quotes loses them, so
    // "\"/dev/ttyS0\"" gives /dev/ttyS0.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word) {
      if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        word = word.substr(1, word.size() - 2);
      }
      words.push_back(word);
    }
  }
  return words;
}

std::string TPeersFolder::Device(const std::string& name) const {
  for (const std::string& word : Words(name)) {
    if (word.rfind("/dev/", 0) == 0) return word;
  }
  return {};
}

std::string TPeersFolder::User(const std::string& name) const {
  const std::vector<std::string> words = Words(name);
  const auto user = std::find(words.begin(), words.end(), "user");
  // The word after the first "user"; a "user" with nothing after it gives an empty name.
  return user != words.end() && user + 1 != words.end() ? *(user + 1) : std::string();
}

std::string TPeersFolder::ChatScriptPath(const std::string& name) const {
  return FFolder + "chat/" + name;
}

std::string TPeersFolder::PeersFileText(const TNewEntry& entry) const {
  std::string text = "# Dial-up entry \"" + entry.Name + "\", written by Zelvar.\n";
  text += DevicePath(entry.Device) + "\n" + std::to_string(entry.Speed) + "\n";
  text += "modem\ncrtscts\nlock\nnoauth\ndefaultroute\nusepeerdns\nhide-password\n";
  if (!entry.User.empty()) {
    // Plain quoting is enough here because Write refuses quotes, backslashes and control bytes in
    // both fields.
    text += "user \"" + entry.User + "\"\npassword \"" + entry.Password + "\"\n";
  }
  // chat's exit code goes to the log, where the dialler reads which abort
  // string (busy, no answer ...) ended the dial.
  text += "connect \"/usr/sbin/chat -s -v -f '" + ChatScriptPath(entry.Name) +
          "'; r=$?; echo chat-exit $r >&2; exit $r\"\n";
  return text;
}

int TPeersFolder::Write(const TNewEntry& entry) const {
  if (!IsValidName(entry.Name) || !IsDialString(DialString(entry.PhoneNumber)) ||
      !IsDevicePath(DevicePath(entry.Device)) || entry.Speed <= 0 || entry.Speed > 4000000 ||
      HasUnsafeCharacter(entry.User) || HasUnsafeCharacter(entry.Password)) {
    // Every check runs before the disk is touched, so a refused entry leaves no file behind.
    return ERROR_INVALID_PARAMETER;
  }
  if (!ForceDirectories(FFolder + "chat")) return ERROR_CANNOT_OPEN_PHONEBOOK;
  // Created exclusively with owner-only rights before anything is written, so
  // the name is checked and the password never readable by others.
  const std::string peersPath = FFolder + entry.Name;
  const int fd = ::open(peersPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // O_EXCL makes an existing entry of the same name fail with EEXIST instead of being overwritten.
  if (fd < 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_CANNOT_OPEN_PHONEBOOK;
  ::close(fd);
  const std::string chatPath = ChatScriptPath(entry.Name);
  std::string failed = chatPath;
  // The chat script goes first; if it or the peers file fails, the reserved peers file is removed
  // so the name is free again.
  std::error_code error = WriteFileAtomic(chatPath, ChatScriptText(DialString(entry.PhoneNumber)));
  if (!error) {
    failed = peersPath;
    error = WriteFileAtomic(peersPath, PeersFileText(entry));
  }
  if (error) {
    ReportSystemError("Файл соединения не записан \"" + failed + "\"", error);
    ::unlink(peersPath.c_str());
    return ERROR_CANNOT_OPEN_PHONEBOOK;
  }
  return 0;
}

std::vector<std::string> PppdCommandLine(const std::string& pppdPath, const TPeersFolder& peers,
                                         const std::string& entry) {
  if (WithTrailingSlash(peers.Folder()) == "/etc/ppp/peers/") {
    // pppd's call option looks only in its own folder, so it is used only for exactly
    // /etc/ppp/peers/; any other folder passes the entry's full path with file.
    return {pppdPath, "call", entry, "nodetach", "logfd", "1"};
  }
  return {pppdPath, "file", WithTrailingSlash(peers.Folder()) + entry, "nodetach", "logfd", "1"};
}
