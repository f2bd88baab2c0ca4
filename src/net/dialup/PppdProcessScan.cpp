/*
 * Finds running pppd processes started as "pppd call <entry>" by reading the cmdline of each
 * numeric process folder, and returns them sorted by pid; a pppd started with "file" is not found.
 */
#include "net/dialup/PppdProcessScan.h"

#include <algorithm>
#include <filesystem>

#include "platform/FileSystem.h"

namespace fs = std::filesystem;

std::vector<TPppdCall> FindPppdCalls(const std::string& procRoot) {
  std::vector<TPppdCall> calls;
  std::error_code error;
  fs::directory_iterator it(procRoot, error);
  if (error) return calls;
  for (const fs::directory_entry& process : it) {
    const std::string pid = process.path().filename().string();
    // At most nine digits, so stoi below cannot overflow an int.
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const auto commandLine = ReadWholeFile(process.path().string() + "/cmdline");
    if (!commandLine) continue;
    std::vector<std::string> words;
    std::string word;
    // cmdline holds the arguments each ended by a NUL; a word without a closing NUL is not kept.
    for (const char c : *commandLine) {
      if (c != '\0') {
        word += c;
      } else {
        words.push_back(word);
        word.clear();
      }
    }
    if (words.empty() || fs::path(words[0]).filename() != "pppd") continue;
    // Only the words after the program name are searched; the entry is the word after the first
    // "call".
    const auto call = std::find(words.begin() + 1, words.end(), "call");
    if (call == words.end() || call + 1 == words.end()) continue;
    calls.push_back(TPppdCall{std::stoi(pid), *(call + 1)});
  }
  std::sort(calls.begin(), calls.end(),
            [](const TPppdCall& a, const TPppdCall& b) { return a.Pid < b.Pid; });
  return calls;
}
