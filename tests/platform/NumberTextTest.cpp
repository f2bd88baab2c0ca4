/*
 * Tests the number conversions that read and write decimal text using a process-wide separator set
 * by SetDecimalSeparator. Parsing throws EConvertError on text that is not a finite number in an
 * accepted form, while the Def variants return the given default instead. Formatting gives at most
 * 15 significant digits. The fixture puts the separator back to ',' after each test because the
 * tests change it, and a later test would otherwise see whatever was set last.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"

namespace {

class NumberText : public ::testing::Test {
 protected:
  void TearDown() override { SetDecimalSeparator(','); }
};

}  // namespace

TEST_F(NumberText, ParsesWithTheSystemSeparatorOnly) {
  struct TCase {
    char Separator;
    const char* Text;
    bool Valid;
    double Value;
  };
  // Only the separator currently set is accepted: "1.5" fails under ',' and "1,5" fails under '.'.
  // Surrounding blanks and CR are allowed, ",5" and "5," are numbers, and 1e400, inf, nan and hex
  // all throw.
  const TCase cases[] = {
      {',', "1,5", true, 1.5},       {',', "1.5", false, 0},          {'.', "1.5", true, 1.5},
      {'.', "1,5", false, 0},        {',', " -2,25 \r", true, -2.25}, {',', "+3", true, 3},
      {',', "1,5e3", true, 1500},    {',', "1E-2", true, 0.01},       {',', ",5", true, 0.5},
      {',', "5,", true, 5},          {',', "abc", false, 0},          {',', "", false, 0},
      {',', "1e400", false, 0},      {',', "inf", false, 0},          {',', "nan", false, 0},
      {',', "0x10", false, 0},       {',', "1e", false, 0},           {',', "--1", false, 0},
      {',', "<DateTime>", false, 0}, {',', "1 2", false, 0},
  };
  for (const auto& c : cases) {
    SetDecimalSeparator(c.Separator);
    if (c.Valid) {
      EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
    } else {
      EXPECT_THROW(StrToFloat(c.Text), EConvertError) << c.Text;
      EXPECT_EQ(StrToFloatDef(c.Text, 7), 7) << c.Text;
    }
  }
}

TEST_F(NumberText, ParsesIntegersWithin32Bits) {
  EXPECT_EQ(StrToInt(" 3600 "), 3600);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("+7"), 7);
  // 2147483648 is one past INT32_MAX, so it throws while -2147483648 parses; fractions and
  // exponents are refused for integers.
  for (const char* bad : {"2147483648", "1.0", "abc", "", "+-1", "1e3"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  }
  EXPECT_EQ(StrToIntDef("x", -3), -3);
}

TEST_F(NumberText, GeneralFormatWith15Digits) {
  struct TCase {
    double Value;
    const char* Comma;
  };
  // With 15 significant digits, 0.1+0.2 shows as 0,3, a 16-digit integer switches to exponent form
  // with its last kept digit rounded up (…456 becomes …46), and 999999999999999.9 rounds up to
  // 1E15; exponents carry no plus sign or leading zeros.
  const TCase cases[] = {
      {1.5, "1,5"},
      {0, "0"},
      {-12.25, "-12,25"},
      {100, "100"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1,23456789012346E15"},
      {1e20, "1E20"},
      {0.00001, "0,00001"},
      {0.0000015, "1,5E-6"},
      {-2.5e-7, "-2,5E-7"},
      {999999999999999.9, "1E15"},
  };
  SetDecimalSeparator(',');
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Comma) << c.Comma;
  SetDecimalSeparator('.');
  EXPECT_EQ(FloatToStr(10.1972), "10.1972");
}

TEST_F(NumberText, RoundsHalvesToEven) {
  // 0.49999999999999994 is the largest double below 0.5, so it must give 0, whereas adding 0.5 in
  // double arithmetic would already round to 1.0.
  const std::pair<double, std::int64_t> cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49999999999999994, 0}, {2.6, 3}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
  // A value beyond the 64-bit integer range, and NaN, throw rather than convert.
  EXPECT_THROW(RoundHalfEven(1e300), EConvertError);
  EXPECT_THROW(RoundHalfEven(std::nan("")), EConvertError);
}
