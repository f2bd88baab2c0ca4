/*
 * Creates a uniquely named folder through mkdtemp, which fills in the six X's in place. The
 * destructor removes the whole tree and ignores errors so it never throws.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = pattern + "/";
}

TTempDir::~TTempDir() {
  std::error_code error;
  std::filesystem::remove_all(FPath, error);
}

void TTempDir::Write(const std::string& name, const std::string& content) const {
  const std::filesystem::path path(File(name));
  // Lets a name such as "sub/file.txt" create its subfolders first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string TTempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
