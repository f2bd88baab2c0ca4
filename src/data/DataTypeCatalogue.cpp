/*
 * Rebuilds the file-format list and the per-type value lines from "DataTyp.ini". A missing file is
 * replaced by a template and leaves only the built-in formats.
 */
#include "data/DataTypeCatalogue.h"

#include "config/IniCtrl.h"
#include "platform/FileSystem.h"

void TDataTypeCatalogue::LoadDataTypes(TIniCtrl& ini, const TConfigReport& report) {
  // Cutting the list back to the built-in items keeps a repeated load from appending the catalogue
  // items a second time.
  CBoxTypeFile.resize(static_cast<std::size_t>(FBaseFileTypes));
  FFileTypeDefs.clear();
  ini.SetIniFile("DataTyp.ini");
  if (!FileExists(ini.FileName())) {
    TIniSave save(ini, "DataTyp.ini");
    // The template's count is 0, so its sample section "1Data" is not read as a type until the
    // count is raised.
    ini.WriteInteger("MainData", "DataTypCount", 0);
    ini.WriteString("1Data", "Name", "Файл1");
    ini.WriteInteger("1Data", "Count", 1);
    ini.WriteString("1Data", "1DType", "0;0;0;0");
    save.Commit();
    return;
  }
  const TIniLoad load(ini, "DataTyp.ini");
  const int types =
      LimitListCount(ini.ReadInteger("MainData", "DataTypCount", 0), "DataTypCount", report);
  for (int i = 1; i <= types; ++i) {
    const std::string section = std::to_string(i) + "Data";
    const std::string name = ini.ReadString(section, "Name", "Файл" + std::to_string(i));
    std::string item(1, '(');
    // Catalogue types are numbered after the built-in ones; with two built-ins and no name key,
    // section "1Data" becomes "(2)-Файл1".
    item.append(std::to_string(FBaseFileTypes + i - 1)).append(")-").append(name);
    CBoxTypeFile.push_back(std::move(item));
    std::vector<std::string>& lines = FFileTypeDefs.emplace_back();
    const int count =
        LimitListCount(ini.ReadInteger(section, "Count", 0), section + " Count", report);
    for (int j = 1; j <= count; ++j) {
      lines.push_back(ini.ReadString(section, std::to_string(j) + "DType", ""));
    }
  }
}
