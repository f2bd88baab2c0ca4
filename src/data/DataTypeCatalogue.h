#pragma once

#include <string>
#include <vector>

#include "config/ConfigReport.h"
#include "config/RecieverList.h"

class TIniCtrl;

// The data file formats: the two built-in ones and the binary types of
// "DataTyp.ini", each a list of value lines ("line;section;record;parameter").
struct TDataTypeCatalogue {
  // The items of the file-format list; the built-in ones first.
  std::vector<std::string> CBoxTypeFile{"(0)-Текстовый файл (ЯРМ-Н)",
                                        "(1)-Файл СДКУ АК \"Транснефть\""};
  int FBaseFileTypes = 2;
  // Per catalogue type, its value lines in key order (a missing key gives "").
  std::vector<std::vector<std::string>> FFileTypeDefs;

  // Reads "DataTyp.ini" from the store's folder; when it is missing, writes
  // the template, which defines no type. Counts above the list ceiling are cut
  // and reported. EIniError when the template cannot be written.
  void LoadDataTypes(TIniCtrl& ini, const TConfigReport& report);

  int CatalogueTypes() const { return static_cast<int>(FFileTypeDefs.size()); }
  TFileTypeRange FileTypes() const {
    return {FBaseFileTypes, FBaseFileTypes + CatalogueTypes() - 1};
  }
};
