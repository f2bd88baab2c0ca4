#include "app/StatusReport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "app/FileProblem.h"
#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "transfer/DeliveryStatus.h"

namespace {

enum ECode { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

// The last second a date text can show (31.12.9999 23:59:59 UTC); a time past
// it, or before 1970, is shown as the number the file holds.
constexpr std::time_t kLastShownTime = 253'402'300'799;

std::string TimeOrDash(std::time_t when) {
  if (when == 0) return "-";
  if (when < 0 || when > kLastShownTime) return std::to_string(when);
  return DateTimeText(std::chrono::system_clock::from_time_t(when));
}

// RecieverCount as Zelvar.ini writes it: nothing when the key is missing
// (the program takes one receiver), the value when it is a count, and an
// error text when it is no count at all.
struct TCount {
  bool Written = false;
  int Value = 1;
  std::string Problem;
};

TCount RecieverCountOf(TIniCtrl& ini) {
  TCount count;
  const std::string text = ini.ReadString("TransferSet", "RecieverCount", "");
  if (text.find_first_not_of(" \t") == std::string::npos) return count;
  count.Written = true;
  // Two defaults tell a number from a text that is none.
  const int value = ini.ReadInteger("TransferSet", "RecieverCount", -1);
  if (value != ini.ReadInteger("TransferSet", "RecieverCount", -2)) {
    count.Problem = "RecieverCount=" + text + " не число";
  } else if (value < 0) {
    count.Problem = "RecieverCount=" + text + " меньше нуля";
  }
  count.Value = value;
  return count;
}

// Does receiver n stand in Zelvar.ini? All up to a written RecieverCount do;
// without one, the program's single default receiver does only when its
// section says something.
bool RecieverWritten(TIniCtrl& ini, const TCount& count, int n) {
  if (count.Written) return true;
  const std::string section = std::to_string(n) + "Reciever";
  return !ini.ReadString(section, "Send", "").empty() ||
         !ini.ReadString(section, "FileName", "").empty();
}

int Unknown(std::FILE* out, const std::string& reason, const std::string& lines = {}) {
  std::fprintf(out, "ZELVAR UNKNOWN: %s\n", reason.c_str());
  std::fputs(lines.c_str(), out);
  return kUnknown;
}

std::string CountOf(int count, int of) {
  return std::to_string(count) + " из " + std::to_string(of);
}

}  // namespace

int PrintStatusReport(const std::string& programFolder, std::time_t now, std::FILE* out) {
  const std::string folder = WithTrailingSlash(programFolder);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT) return Unknown(out, "нет папки программы " + folder);
    return Unknown(out, "папка программы " + folder + " недоступна: " + ReasonText(error));
  }
  if (!S_ISDIR(info.st_mode)) return Unknown(out, folder + " не папка");
  if (::access(folder.c_str(), R_OK | X_OK) != 0) {
    return Unknown(out, "папка программы " + folder + " недоступна: " + ReasonText(errno));
  }

  // The settings file the program reads, its name in any letter case.
  TIniCtrl ini(folder);
  ini.SetIniFile("Zelvar.ini");
  const std::string settings = ini.FileName();
  bool missing = false;
  if (const auto problem = FileProblem(settings, static_cast<long long>(kMaxReadSize), missing)) {
    return Unknown(out, "файл настроек " + settings + " не прочитан: " + *problem);
  }
  if (missing) return Unknown(out, "нет файла настроек " + settings);

  TRecieverList list;
  list.ReadRecievers(ini, TFileTypeRange{}, nullptr);
  const TCount count = RecieverCountOf(ini);
  if (!count.Problem.empty()) return Unknown(out, count.Problem + " в " + settings);

  // The receivers Zelvar.ini has (as the program reads them, at most the
  // list's ceiling), and those of them that send.
  std::vector<int> recievers;
  std::vector<int> enabled;
  TKeptRecords destinations;
  for (int n = 1; n <= list.Count(); ++n) {
    if (!RecieverWritten(ini, count, n)) continue;
    const TRecieverRec& rec = *list.Reciever(n);
    recievers.push_back(n);
    destinations[n] = DeliveryDestination(rec);
    if (rec.SendEnabled && !rec.Transfer.FileName.empty()) enabled.push_back(n);
  }
  // Status.ini is read only when it can be, its records only for these
  // receivers and destinations.
  const std::string statusFile = folder + TDeliveryStatus::FileName();
  bool noStatus = false;
  std::optional<std::string> statusProblem =
      FileProblem(statusFile, TDeliveryStatus::kMaxFileSize, noStatus);
  std::optional<TDeliveryStatus> status;
  if (!statusProblem) {
    status.emplace(folder, destinations);
    if (const std::error_code error = status->ReadError()) {
      statusProblem = ReasonText(error.value());
      status.reset();
    }
  }
  const auto line = [&](int n, const std::string& state, const TDeliveryRecord& record) {
    return std::to_string(n) + "\t" + destinations[n] + "\t" + state + "\t" +
           TimeOrDash(record.LastSuccess) + "\t" + std::to_string(record.Failures) + "\n";
  };
  const auto recordOf = [&](int n) {
    return status ? status->Get(n, destinations[n]) : TDeliveryRecord{};
  };

  if (recievers.empty()) return Unknown(out, "в " + settings + " нет получателей");
  if (enabled.empty()) {
    std::string lines;
    for (const int n : recievers) lines += line(n, "отключён", recordOf(n));
    return Unknown(
        out,
        "ни один получатель не включён (получателей: " + std::to_string(recievers.size()) + ")",
        lines);
  }
  if (statusProblem) {
    return Unknown(out, "файл состояний " + statusFile + " не прочитан: " + *statusProblem);
  }

  std::string lines;
  int inTime = 0;
  int critical = 0;
  int warning = 0;
  int unknown = 0;
  for (const int n : recievers) {
    const TDeliveryRecord record = recordOf(n);
    if (std::find(enabled.begin(), enabled.end(), n) == enabled.end()) {
      lines += line(n, "отключён", record);
      continue;
    }
    const TRecieverRec& rec = *list.Reciever(n);
    // An interval of 0 sends at every tick of one second.
    const std::time_t interval =
        std::max<std::time_t>(1, static_cast<std::time_t>(rec.Transfer.Interval.count()));
    const std::time_t success = record.LastSuccess;
    const std::string failure = "ошибка: " + FailureSummary(record);
    std::string state;
    if (success < 0 || success > now) {
      // A success after now tells nothing of the deliveries since.
      ++unknown;
      state = "не определено: последняя передача позже текущего времени";
    } else if (success != 0 && now - success <= 2 * interval) {
      ++inTime;
      state = record.Failures > 0 ? failure : "передан";
    } else if (record.Failures > 0) {
      ++critical;
      state = failure;
    } else {
      ++warning;
      state = success == 0 ? "не передавался" : "просрочен";
    }
    lines += line(n, state, record);
  }

  const int total = static_cast<int>(enabled.size());
  std::string summary;
  int code = kOk;
  const auto add = [&summary](const std::string& part) {
    summary += (summary.empty() ? "" : "; ") + part;
  };
  if (critical > 0) {
    code = kCritical;
    add("не передано вовремя, последняя попытка с ошибкой, получателей: " +
        CountOf(critical, total));
  }
  if (warning > 0) {
    if (code == kOk) code = kWarning;
    add("не передано вовремя получателей: " + CountOf(warning, total));
  }
  if (unknown > 0) {
    if (code == kOk) code = kUnknown;
    add("последняя передача позже текущего времени у получателей: " + CountOf(unknown, total));
  }
  if (code == kOk) add("передано вовремя получателей: " + std::to_string(inTime));
  if (noStatus) add(TDeliveryStatus::FileName() + " ещё не записан");
  static const char* const kNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  std::fprintf(out, "ZELVAR %s: %s\n", kNames[code], summary.c_str());
  std::fputs(lines.c_str(), out);
  return code;
}
