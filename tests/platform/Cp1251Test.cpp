/*
 * Checks the conversions between UTF-8 and the single-byte code page: all 256 byte values survive
 * a trip to UTF-8 and back, sample texts map exactly in both directions, and text the page cannot
 * hold or that is not well-formed UTF-8 becomes question marks.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"

TEST(Cp1251, EveryByteRoundTrips) {
  std::string all;
  // The string holds every byte value from 0 to 255 once, including NUL, which std::string keeps
  // because each byte is appended as a char.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, CyrillicAndPunctuationMapBothWays) {
  struct TCase {
    const char* Utf8;
    const char* Cp1251;
  };
  const TCase cases[] = {
      {"Ёё", "\xA8\xB8"},
      {"Начало работы.", "\xCD\xE0\xF7\xE0\xEB\xEE \xF0\xE0\xE1\xEE\xF2\xFB."},
      {"№ «»", "\xB9 \xAB\xBB"},
      {"€", "\x88"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.Utf8), c.Cp1251) << c.Utf8;
    EXPECT_EQ(Cp1251ToUtf8(c.Cp1251), c.Utf8) << c.Utf8;
  }
}

// A well-formed character outside the page gives a single '?', while in these cases each byte of a
// malformed sequence gives its own, as the two-byte overlong and three-byte surrogate cases show.
TEST(Cp1251, UnrepresentableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");                // CJK is not in the code page
  EXPECT_EQ(Utf8ToCp1251("x\xF0\x9F\x98\x80y"), "x?y");  // nor is an emoji
  EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");                  // truncated sequence
  EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), "??");             // overlong encoding
  EXPECT_EQ(Utf8ToCp1251("\xED\xA0\x80"), "???");        // surrogate
}
