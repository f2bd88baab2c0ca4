/*
 * Assembles a receiver's delivery summary line, appending the failure, retry and next-time parts
 * only when each is present.
 */
#include "app/DeliveryStateLine.h"

#include <chrono>

#include "platform/DateTimeText.h"

namespace {

std::string When(std::time_t time) {
  return DateTimeText(std::chrono::system_clock::from_time_t(time));
}

}  // namespace

std::string DeliveryStateLine(const TDeliveryRecord& record, std::optional<int> retryIn,
                              std::optional<std::time_t> nextDue) {
  std::string line = "Последняя передача: ";
  // A zero LastSuccess stands for no delivery yet.
  line += record.LastSuccess != 0 ? When(record.LastSuccess) : "не было";
  if (record.Failures > 0) {
    line += "; ошибок: " + std::to_string(record.Failures) + ", последняя " +
            When(record.LastFailure) + ": " + FailureSummary(record);
  }
  if (retryIn) line += "; повтор через " + std::to_string(*retryIn) + " с";
  if (nextDue) {
    // The time of day alone: the next delivery is under a day away.
    const std::string at = When(*nextDue);
    // Keeps what follows the first space; with no space, npos + 1 wraps to 0 and the whole text is
    // kept.
    line += "; следующая в " + at.substr(at.find(' ') + 1);
  }
  return line;
}
