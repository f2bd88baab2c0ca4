#pragma once

#include <string>
#include <vector>

// What tests look at in a program folder.

// The file names in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder);

// The lines of a cp1251 text file with CR LF line ends ("Log.txt"), in UTF-8.
std::vector<std::string> TextFileLines(const std::string& path);

bool EndsWith(const std::string& text, const std::string& tail);

// True while another process holds the program's single-instance lock.
bool HeldByAnotherCopy(const std::string& lockFile);
