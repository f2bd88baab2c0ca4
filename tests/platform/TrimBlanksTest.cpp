#include <gtest/gtest.h>

#include "platform/TrimBlanks.h"

TEST(TrimBlanks, RemovesBlanksAndControlCharactersAtBothEndsOnly) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"a", "a"},
      {"  a b  ", "a b"},            // blanks inside stay
      {"\x01\x1fz\x7f", "z\x7f"},    // DEL is no control character here
      {"\tЛиния 2\r\n", "Линия 2"},  // UTF-8 bytes above 0x80 are kept
  };
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.Text), c.Expected) << '"' << c.Text << '"';
}
