/*
 * Writes the register maps that tell where each value of the binary data file sits. A map has a
 * five-line header, then one line per report value in the data file's order, then the manual
 * records. All of them share one address counter, so each address matches the file layout. The
 * report lines come from FRepData, left by the last request, and each map is replaced whole or
 * EReasonedError is thrown.
 */
#include <cstdio>
#include <stdexcept>

#include "data/BinaryData.h"
#include "data/DataFileWriter.h"
#include "data/GetField.h"
#include "data/ManualValues.h"
#include "data/ReportData.h"
#include "platform/FileSystem.h"
#include "platform/NumberText.h"
#include "platform/SystemError.h"
#include "platform/TextLines.h"

namespace {

struct TParamText {
  const char* Code;
  const char* Name;
};

// Indexed by parameter number 0 ... kOperatingTime, in this order.
const TParamText kParams[] = {
    {"T_", "Температура нефти"},
    {"Dv", "Давление"},
    {"Vs", "Вязкость нефти"},
    {"D_", "Плотность нефти"},
    {"D2", "Плотность нефти приведенная"},
    {"Qv", "Расход объемный"},
    {"Qm", "Расход массовый"},
    {"V_", "Объем нефти"},
    {"V2", "Объем нефти приведенный"},
    {"M_", "Масса нефти"},
    {"Tr", "Время работы"},
};

// Indexed by section number 0 ... 6.
const char* const kSections[] = {" текущие",  " минутные", " двухчасовые", " сменные",
                                 " суточные", " месячные", " накопленные"};

// A storage type outside INT1 ... DBL8 stores a status byte only; its map line
// says so with this tag.
const char* const kReportTags[] = {",INT1,", ",INT2,", ",INT4,", ",FLT4,", ",DBL8,", ",NONE,"};
// Indexed by a manual record's type code, which ManualRecordOf limits to INT1 ... DBL8.
const char* const kManualTags[] = {" ,INT1,", " ,INT2,", " ,INT4,", " ,FLT4,", " ,DBL8,"};

std::string Hex4(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value));
  return buffer;
}

std::string AddressRange(int address, int size) {
  // The end is start plus size, without the status byte; address 0x12 with size 4 gives
  // "001200,001600, ".
  return Hex4(address) + "00," + Hex4(address + size) + "00, ";
}

// The data area's address counter, walking as the data file does: a value of
// size s takes s + 1 bytes with its status byte. It is 16 bits wide.
class TAddressCounter {
 public:
  int Take(int size) {
    const int start = FAddress;
    // Sizes 4 and then 2 get starts 0 and 5, and the next value starts at 8; past 0xFFFF the
    // counter wraps to 0.
    FAddress = (FAddress + size + 1) & 0xFFFF;
    return start;
  }

 private:
  int FAddress = 0;
};

int ReportValueSize(int param, int paramType) {
  // Operating time always takes the INT4 size, whatever the receiver's ParamType is.
  return param == kOperatingTime ? ValueSize(kTypeINT4) : ValueSize(paramType);
}

// The first count characters of UTF-8 text.
std::string Utf8Prefix(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size(); ++end) {
    // Only lead bytes are counted. The byte that would start character count + 1 ends the prefix,
    // so "Температура" cut to 8 gives "Температ".
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && chars++ == count) break;
  }
  return text.substr(0, end);
}

std::vector<std::string> MapHeader(const TDataFileContext& ctx) {
  // The SNV, the system name and three empty lines come before the value lines.
  return {std::to_string(ctx.SNV), ctx.FSDKUSystem, "", "", ""};
}

void AddManualLines(std::vector<std::string>& lines, TAddressCounter& address,
                    const TDataFileContext& ctx) {
  if (!ctx.Reciever.HndEnabled) return;
  for (const auto& line : ctx.LBHnd) {
    const auto record = ManualRecordOf(line);
    if (!record) continue;  // it wrote nothing into the file either
    // The counter continues from the last report value, so the manual addresses follow the report
    // data.
    const int size = ValueSize(record->TypeCode);
    lines.push_back(Utf8Prefix(record->Name, 8) + kManualTags[record->TypeCode] +
                    AddressRange(address.Take(size), size) + ctx.FSDKUObject + ":" +
                    record->Comment);
  }
}

// A map stays in the staging folder and is made anew with its data file: no
// flush of its own.
void SaveMap(const std::string& path, const std::vector<std::string>& lines) {
  if (const std::error_code error = ReplaceFile(path, TextFileContent(lines))) {
    throw EReasonedError("The register map " + path + " could not be written", error);
  }
}

}  // namespace

std::string FormatRegisterLine(int line, int razdel, int page, int param, int address,
                               int paramType, const std::string& object) {
  // An unknown parameter gets an empty code and name but still a line and an address.
  const bool known = param >= 0 && param <= kOperatingTime;
  const TParamText text = known ? kParams[param] : TParamText{"", ""};
  const std::string lineText = std::to_string(line);
  const std::string pageText = std::to_string(page);
  std::string out = text.Code + lineText + (lineText.size() == 1 ? "_" : "");
  out += std::to_string(razdel) + "_";
  out += pageText + (pageText.size() == 1 ? "_ " : pageText.size() == 2 ? " " : "");
  const int size = ReportValueSize(param, paramType);
  // A type with size 0 gets the ",NONE," tag at index 5; otherwise the type code indexes the tag
  // list directly.
  const int tag = param == kOperatingTime ? kTypeINT4 : ValueSize(paramType) > 0 ? paramType : 5;
  out += kReportTags[tag] + AddressRange(address, size);
  out += object + ":" + text.Name + " линия" + lineText;
  // A section outside 0 ... 6 adds no name, only the page number.
  if (razdel >= 0 && razdel <= 6) out += kSections[razdel];
  return out + pageText;
}

void TDataFileWriter::WriteRegisterMap(const TDataFileContext& ctx, const std::string& path) const {
  std::vector<std::string> lines = MapHeader(ctx);
  TAddressCounter address;
  const TRecieverRec& rec = ctx.Reciever;
  const TRecieverSet& set = rec.Transfer;
  const auto add = [&](int line, int page, int param) {
    // Each call takes the next address, so the order of calls must be the data file's order of
    // values.
    const int size = ReportValueSize(param, rec.ParamType);
    lines.push_back(FormatRegisterLine(line, set.DataRazdel, page, param, address.Take(size),
                                       rec.ParamType, ctx.FSDKUObject));
  };
  const std::vector<std::string> codes = ReportCodes(set.DataType);
  const bool list = set.DataType.find(';') != std::string::npos;
  const TReportBlocks blocks(FRepData);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A list names its lines by their position in it.
    const int line = list ? static_cast<int>(i) : StrToIntDef(codes[i], 0);
    if (IsBlockMode(set)) {
      // Pages are counted up from 0 and stop at the first page whose key line is missing from the
      // reply. With DataParam -1 each page adds all 11 parameters.
      for (int page = 0; blocks.Find(codes[i], set.DataRazdel, page); ++page) {
        if (set.DataParam == -1) {
          for (int k = 0; k <= kOperatingTime; ++k) add(line, page, k);
        } else if (set.DataParam >= 0 && set.DataParam <= kOperatingTime) {
          add(line, page, set.DataParam);
        }
      }
    } else if (set.DataParam >= 0 && set.DataParam <= kOperatingTime) {
      add(line, set.DataPage, set.DataParam);
    }
  }
  AddManualLines(lines, address, ctx);
  SaveMap(path, lines);
}

void TDataFileWriter::WriteCatalogueRegisterMap(const TDataFileContext& ctx, int index,
                                                const std::string& path) const {
  if (index < 0 || static_cast<std::size_t>(index) >= ctx.FFileTypeDefs.size()) {
    // The message gives the number the format list shows; index 0 is type 2 when there are two
    // built-in types.
    throw std::out_of_range("Data file type " + std::to_string(index + ctx.FBaseFileTypes) +
                            " is not defined in DataTyp.ini");
  }
  std::vector<std::string> lines = MapHeader(ctx);
  TAddressCounter address;
  for (const auto& def : ctx.FFileTypeDefs[static_cast<std::size_t>(index)]) {
    // A missing "DType" key was read as "", and such a line takes no address.
    if (def.empty()) continue;
    // A definition reads "line;section;record;parameter"; a field that is not a number counts as
    // 0.
    const int param = StrToIntDef(GetField(def, 3, ";"), 0);
    // A parameter outside 0 ... 10 writes nothing into the file: no line here.
    if (param < 0 || param > kOperatingTime) continue;
    const int size = ReportValueSize(param, ctx.Reciever.ParamType);
    lines.push_back(FormatRegisterLine(
        StrToIntDef(GetField(def, 0, ";"), 0), StrToIntDef(GetField(def, 1, ";"), 0),
        StrToIntDef(GetField(def, 2, ";"), 0), param, address.Take(size), ctx.Reciever.ParamType,
        ctx.FSDKUObject));
  }
  AddManualLines(lines, address, ctx);
  SaveMap(path, lines);
}
