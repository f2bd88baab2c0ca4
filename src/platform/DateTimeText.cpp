/*
 * Writes log timestamps from the local calendar and times of day as H:mm:ss, and reads such a time
 * back from one to three colon-separated fields.
 */
#include "platform/DateTimeText.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

std::string DateTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections; the hour has no leading
  // zero.
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string NowText() { return DateTimeText(std::chrono::system_clock::now()); }

std::string TimeText(std::chrono::seconds timeOfDay) {
  constexpr long long kDay = 24 * 3600;
  long long total = timeOfDay.count() % kDay;
  // The remainder keeps the sign, so -60 s gives -60 and becomes 86340, printed "23:59:00".
  if (total < 0) total += kDay;
  char text[16];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

std::optional<std::chrono::seconds> ParseTimeText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::vector<int> parts;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view part = text.substr(0, colon);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Each field must be one or two digits: a sign, an inner blank or an empty field, as in
    // "1::2", rejects the whole text.
    if (part.empty() || part.size() > 2 || part[0] == '-' || error != std::errc() ||
        end != part.data() + part.size()) {
      return std::nullopt;
    }
    parts.push_back(value);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (parts.size() > 3) return std::nullopt;
  // Missing minutes and seconds count as zero: "7" gives 7:00:00, that is 25200 s.
  parts.resize(3, 0);
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return std::chrono::seconds(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}
