#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "transfer/DeliveryStatus.h"

// The panel's read-only line on a receiver's deliveries, e.g.
// "Последняя передача: 12.12.2026 9:00:00; ошибок: 2, последняя 12.12.2026
// 9:30:00: Связь не установлена ftp://host, причина: 530 Login incorrect.;
// повтор через 30 с; следующая в 10:00:00". The reason, the retry and the next
// due time are told when known.
std::string DeliveryStateLine(const TDeliveryRecord& record, std::optional<int> retryIn,
                              std::optional<std::time_t> nextDue);
