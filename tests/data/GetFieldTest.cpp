#include <gtest/gtest.h>

#include "data/GetField.h"

TEST(GetField, SplitsTrimsAndReturnsEmptyWhereNoFieldIs) {
  struct TCase {
    const char* Text;
    int K;
    const char* Delimiter;
    const char* Expected;
  };
  const TCase cases[] = {
      {"a&b&c", 0, "&", "a"},
      {"a&b&c", 2, "&", "c"},
      {"a&b&c", 3, "&", ""},  // beyond the last field
      {"abc", 0, "&", ""},    // no delimiter at all
      {"&", 0, "&", ""},      // not longer than the delimiter
      {"::", 0, "::", ""},
      {"a&b&", 2, "&", ""},  // a trailing delimiter starts no field
      {"a&b&", 1, "&", "b"},
      {"&b", 0, "&", ""},  // an empty first field
      {"&b", 1, "&", "b"},
      {" \t a \r\n& b ", 0, "&", "a"},  // blanks and control characters trimmed
      {"x::y::z", 1, "::", "y"},        // a delimiter of several characters
      {"Сервер;Линия 2", 1, ";", "Линия 2"},
      {"a&b", -1, "&", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetField(c.Text, c.K, c.Delimiter), c.Expected)
        << '"' << c.Text << "\" field " << c.K;
  }
}
