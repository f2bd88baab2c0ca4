#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/RecieverRec.h"

// The metering codes of a DataType: the text itself when it holds no ";",
// otherwise its fields up to the first empty one ("1;;2" gives "1" only).
std::vector<std::string> ReportCodes(const std::string& dataType);

// "GetRepData <code> <section> <record> <parameter>".
std::string ReportRequest(const std::string& code, int razdel, int page, int param);

// True when the selection asks for blocks rather than one value.
inline bool IsBlockMode(const TRecieverSet& set) {
  return set.DataPage == -1 || set.DataParam == -1;
}

// The report of a receiver's selection: one reply, or the replies of a list
// each followed by CR LF. FirstLine[i] is the line where code i's reply starts.
struct TReport {
  std::vector<std::string> Codes;
  std::string Text;
  std::vector<std::size_t> FirstLine;
};
TReport RequestReport(const TRecieverSet& set,
                      const std::function<std::string(const std::string&)>& request);

// Finds the key lines "RepData_Prbr<code>_Razd<section>_Page<p>:" (ignoring
// case) in report lines in one pass, so many blocks cost no repeated search.
class TReportBlocks {
 public:
  explicit TReportBlocks(const std::vector<std::string>& lines);
  // Index of the first key line of the block, if any.
  std::optional<std::size_t> Find(const std::string& code, int razdel, int page) const;

 private:
  std::unordered_map<std::string, std::size_t> FFirst;
};

// Line offsets within a block.
inline constexpr std::size_t kBlockFirstParam = 3;
inline constexpr std::size_t kBlockOperatingTime = 13;
inline constexpr int kOperatingTime = 10;
