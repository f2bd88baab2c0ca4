/*
 * Tests the date and time texts: a local time written day.month.year with an unpadded hour,
 * durations written H:MM:SS with whole days dropped, and the parser that reads that duration form
 * back.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/DateTimeText.h"

using namespace std::chrono_literals;

TEST(DateTimeText, DayMonthYearThenHourWithoutLeadingZero) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  // tm_mon counts from zero, so 11 is December and shows as 12; tm_isdst = -1 lets mktime decide
  // on daylight saving.
  local.tm_mon = 11;
  local.tm_mday = 8;
  local.tm_hour = 4;
  local.tm_min = 28;
  local.tm_sec = 32;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(DateTimeText(when), "08.12.2026 4:28:32");
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d)")));
}

TEST(TimeText, WritesHoursMinutesSecondsAndDropsWholeDays) {
  EXPECT_EQ(TimeText(1h), "1:00:00");
  EXPECT_EQ(TimeText(0s), "0:00:00");
  EXPECT_EQ(TimeText(23h + 59min + 59s), "23:59:59");
  // 25 hours and 10 seconds keeps only the part past the whole day, giving 1:00:10.
  EXPECT_EQ(TimeText(25h + 10s), "1:00:10");
}

TEST(TimeText, ParsesWhatItWritesAndRejectsTheRest) {
  struct TCase {
    const char* Text;
    std::optional<std::chrono::seconds> Expected;
  };
  // Missing fields count as zero, so "12:30" is 12 h 30 min and "7" is 7 h; hours must stay below
  // 24 and minutes below 60, and an extra field, a sign or trailing text rejects the whole string.
  const TCase cases[] = {
      {"1:00:00", 1h},  {" 0:00:10 ", 10s},   {"12:30", 12h + 30min},
      {"7", 7h},        {"23:59:59", 86399s}, {"24:00:00", {}},
      {"1:60:00", {}},  {"abc", {}},          {"", {}},
      {"1::00", {}},    {"1:00:00:00", {}},   {"-1:00:00", {}},
      {"1:00:00x", {}}, {"100:00:00", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTimeText(c.Text), c.Expected) << c.Text;
}
