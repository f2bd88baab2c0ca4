/*
 * Lists the devices under devRoot that may carry a modem: "ttyUSB" and "ttyACM" names are taken as
 * found, "ttyS" names only when their tty class folder gives a nonzero type, and the result is a
 * sorted list of "/dev/" paths.
 */
#include "net/dialup/SerialModems.h"

#include <algorithm>
#include <filesystem>

#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsRealUart(const std::string& ttyClassRoot, const std::string& name) {
  const auto type = ReadWholeFile(WithTrailingSlash(ttyClassRoot) + name + "/type");
  // The leading "0" makes text without a leading digit read as 0: a type of "4\n" reads as "04",
  // which is 4 and true, while "x" reads as "0x", which is 0 and false.
  return type && !type->empty() && std::stoi("0" + *type) != 0;
}

}  // namespace

std::vector<std::string> FindSerialModems(const std::string& devRoot,
                                          const std::string& ttyClassRoot) {
  std::vector<std::string> modems;
  std::error_code error;
  fs::directory_iterator it(devRoot, error);
  // An unreadable devRoot yields an empty list, not an error.
  if (error) return modems;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    const bool usb = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
    if (usb || (StartsWith(name, "ttyS") && IsRealUart(ttyClassRoot, name))) {
      modems.push_back("/dev/" + name);
    }
  }
  // Directory order is unspecified, so the list is sorted to come out the same on every call.
  std::sort(modems.begin(), modems.end());
  return modems;
}
