#include "app/StatusReport.h"

#include <unistd.h>

#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "platform/DateTimeText.h"
#include "platform/FileSystem.h"
#include "transfer/DeliveryStatus.h"

namespace {

std::string TimeOrDash(std::time_t when) {
  return when == 0 ? "-" : DateTimeText(std::chrono::system_clock::from_time_t(when));
}

}  // namespace

int PrintStatusReport(const std::string& programFolder, std::time_t now, std::FILE* out) {
  if (!DirectoryExists(programFolder) || ::access(programFolder.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(out, "ZELVAR CRITICAL: папка программы недоступна: %s\n", programFolder.c_str());
    return 2;
  }
  TIniCtrl ini(programFolder);
  TRecieverList list;
  list.ReadRecievers(ini, TFileTypeRange{}, nullptr);
  const TDeliveryStatus status(programFolder);

  std::string lines;
  int enabled = 0;
  int late = 0;
  for (int n = 1; n <= list.Count(); ++n) {
    const TRecieverRec& rec = *list.Reciever(n);
    const std::string destination = DeliveryDestination(rec);
    const TDeliveryRecord record = status.Get(n, destination);
    std::string state;
    if (!rec.SendEnabled || rec.Transfer.FileName.empty()) {
      state = "отключён";
    } else {
      ++enabled;
      const auto interval = static_cast<std::time_t>(rec.Transfer.Interval.count());
      const bool inTime = record.LastSuccess != 0 && now - record.LastSuccess <= 2 * interval;
      if (!inTime) ++late;
      switch (StateOf(record)) {
        case EDeliveryState::NotYet:
          state = "не передавался";
          break;
        case EDeliveryState::Delivered:
          state = inTime ? "передан" : "просрочен";
          break;
        case EDeliveryState::Failing:
          state = "ошибка: " + FailureSummary(record);
          break;
      }
    }
    lines += std::to_string(n) + "\t" + destination + "\t" + state + "\t" +
             TimeOrDash(record.LastSuccess) + "\t" + std::to_string(record.Failures) + "\n";
  }
  if (late == 0) {
    std::fprintf(out, "ZELVAR OK: передано вовремя получателей: %d\n", enabled);
  } else {
    std::fprintf(out, "ZELVAR WARNING: не передано вовремя получателей: %d из %d\n", late, enabled);
  }
  std::fputs(lines.c_str(), out);
  return late == 0 ? 0 : 1;
}
