/*
 * Builds the "GetRepData" requests of a receiver's selection and indexes their replies.
 * ReportCodes splits DataType into codes, and RequestReport sends one request per code and joins
 * the replies. TReportBlocks then maps each block key line to its first index.
 */
#include "data/ReportData.h"

#include "data/GetField.h"
#include "platform/AsciiCase.h"
#include "platform/TextLines.h"

namespace {

constexpr std::string_view kKeyPrefix = "repdata_prbr";

}  // namespace

std::vector<std::string> ReportCodes(const std::string& dataType) {
  // Without ";" the whole text is the one code, even when it is empty.
  if (dataType.find(';') == std::string::npos) return {dataType};
  std::vector<std::string> codes;
  for (int k = 0;; ++k) {
    std::string code = GetField(dataType, k, ";");
    // GetField also gives "" past the last field, so this ends the list as well.
    if (code.empty()) break;
    codes.push_back(std::move(code));
  }
  return codes;
}

std::string ReportRequest(const std::string& code, int razdel, int page, int param) {
  return "GetRepData " + code + " " + std::to_string(razdel) + " " + std::to_string(page) + " " +
         std::to_string(param);
}

TReport RequestReport(const TRecieverSet& set,
                      const std::function<std::string(const std::string&)>& request) {
  TReport report;
  report.Codes = ReportCodes(set.DataType);
  const bool list = set.DataType.find(';') != std::string::npos;
  std::size_t line = 0;
  for (const auto& code : report.Codes) {
    std::string reply = request(ReportRequest(code, set.DataRazdel, set.DataPage, set.DataParam));
    // The start is recorded before this reply is counted. Each entry is the total line count of
    // the earlier replies.
    report.FirstLine.push_back(line);
    if (!list) {
      // A single code keeps its reply as it is, with no CR LF added.
      report.Text = std::move(reply);
      break;
    }
    reply += "\r\n";
    line += SplitLines(reply).size();
    report.Text += reply;
  }
  return report;
}

TReportBlocks::TReportBlocks(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A key line must end in ':' and be longer than the prefix alone.
    if (line.size() <= kKeyPrefix.size() || line.back() != ':') continue;
    std::string key = LowerAscii(line);
    if (key.compare(0, kKeyPrefix.size(), kKeyPrefix) != 0) continue;
    // With duplicate keys the first line wins.
    FFirst.try_emplace(std::move(key), i);
  }
}

std::optional<std::size_t> TReportBlocks::Find(const std::string& code, int razdel,
                                               int page) const {
  // The key is lowercased the same way as the indexed lines, so case is ignored on both sides.
  const std::string key = LowerAscii("RepData_Prbr" + code + "_Razd" + std::to_string(razdel) +
                                     "_Page" + std::to_string(page) + ":");
  const auto found = FFirst.find(key);
  if (found == FFirst.end()) return std::nullopt;
  return found->second;
}
