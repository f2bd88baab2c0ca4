// The substitute server's replies, read the way the data file writers read
// them: lines split at CR LF, blocks found by their key line, values converted
// with the decimal separator the server was started with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/AutoVak.h"
#include "support/PrivateBus.h"
#include "support/TestDispatcher.h"

namespace {
// Splits at CR LF only. An empty reply has no lines, and a reply ending in CR LF gets a last empty
// line, as a CR LF b CR LF gives a, b and an empty string.
std::vector<std::string> Lines(const std::string& reply) {
  std::vector<std::string> lines;
  if (reply.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = reply.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(reply.substr(start, end - start));
  lines.push_back(reply.substr(start));
  return lines;
}

// A number written with "," and nothing else; NaN when it is none.
double Number(const std::string& text) {
  // Only ',' counts as the decimal point: it becomes '.' for stod, while a '.' already in the text
  // gives NaN, so 21,80 is 21.8 and 21.80 is NaN. Text stod cannot read, or characters it leaves
  // unread, also give NaN.
  std::string plain = text;
  for (char& c : plain) {
    if (c == ',')
      c = '.';
    else if (c == '.')
      return std::nan("");
  }
  std::size_t used = 0;
  try {
    const double value = std::stod(plain, &used);
    return used == plain.size() ? value : std::nan("");
  } catch (const std::exception&) {
    return std::nan("");
  }
}

// Index of the first line equal to key, or -1.
int KeyLine(const std::vector<std::string>& lines, const std::string& key) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == key) return static_cast<int>(k);
  return -1;
}

class ReplyShapes : public ::testing::Test {
 protected:
  std::string Ask(const std::string& command) { return FVak.RequestData(command); }

  // Parameters 0..9 and the operating time of block p, as the writers take them.
  std::vector<double> BlockValues(const std::vector<std::string>& lines, const std::string& prefix,
                                  int page) {
    // The values sit on the eleven lines after the key line and its two title lines, key+3 to
    // key+13. A missing block or one cut short gives an empty vector, which the callers' size
    // checks catch.
    const int key = KeyLine(lines, prefix + "_Page" + std::to_string(page) + ":");
    EXPECT_GE(key, 0) << "no block " << page;
    if (key < 0 || key + 13 >= static_cast<int>(lines.size())) return {};
    std::vector<double> values;
    for (int k = 0; k <= 10; ++k) values.push_back(Number(lines[key + 3 + k]));
    return values;
  }

  // Members are built in this order, bus, dispatcher, then link, and destroyed in reverse, so the
  // link closes before the bus stops.
  TPrivateBus FBus{TPrivateBus::VakSim({"--decimal-separator", ","})};
  TTestDispatcher FDispatcher;
  TAutoVak FVak{FDispatcher};
};
}  // namespace

// One record and one parameter give one value; a line, section, record or parameter that does not
// exist gives an empty reply, not an error.
TEST_F(ReplyShapes, OneValueOrEmptyWhenRecordAndParameterNameOne) {
  struct TCase {
    const char* Command;
    const char* Reply;
  } cases[] = {
      {"GetRepData 1 4 2 0", "21,80"},   // temperature of line 1, daily record 2
      {"GetRepData 0 0 0 10", "36000"},  // operating time of the system, seconds
      {"GetRepData 4 2 0 3", "868,0"},   // density of line 4
      {"GetRepData 7 4 0 0", ""},        // no such metering line
      {"GetRepData 1 9 0 0", ""},        // no such section
      {"GetRepData 1 3 3 0", ""},        // the shift section keeps records 0..2
      {"GetRepData 1 3 0 11", ""},       // no such parameter
  };
  for (const TCase& c : cases) EXPECT_EQ(Ask(c.Command), c.Reply) << c.Command;
}

TEST_F(ReplyShapes, AllRecordsGiveBlocksNumberedFromZeroWithPlausibleGrowingValues) {
  const std::vector<std::string> lines = Lines(Ask("GetRepData 0 4 -1 -1"));
  // Blocks are counted by key lines numbered from 0 until one is missing.
  int pages = 0;
  while (KeyLine(lines, "RepData_Prbr0_Razd4_Page" + std::to_string(pages) + ":") >= 0) ++pages;
  ASSERT_GT(pages, 1);
  // Each block is a key, two titles and eleven values. The exact count also shows the reply has no
  // trailing CR LF, which Lines would turn into an extra line.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(pages) * 14) << "14 lines per block";

  std::vector<double> previous;
  for (int p = 0; p < pages; ++p) {
    const std::vector<double> v = BlockValues(lines, "RepData_Prbr0_Razd4", p);
    ASSERT_EQ(v.size(), 11u);
    for (double value : v) EXPECT_FALSE(std::isnan(value)) << "block " << p;
    // The ranges only check that values are plausible; parameters 7 and 9, volume and mass, must
    // grow from block to block.
    EXPECT_TRUE(v[0] > 10 && v[0] < 40) << "temperature " << v[0];
    EXPECT_TRUE(v[1] > 0.3 && v[1] < 6) << "pressure " << v[1];
    EXPECT_TRUE(v[3] > 800 && v[3] < 900) << "density " << v[3];
    EXPECT_EQ(v[10], 86400) << "a daily record runs a whole day";
    if (!previous.empty()) {
      EXPECT_GT(v[7], previous[7]) << "volume grows";
      EXPECT_GT(v[9], previous[9]) << "mass grows";
    }
    previous = v;
  }
}

TEST_F(ReplyShapes, OneRecordOrOneParameterStillGivesWholeBlocksMatchingSingleValues) {
  // Record 4 alone comes as block 0; its lines equal the one-value replies.
  const std::vector<std::string> lines = Lines(Ask("GetRepData 2 1 4 -1"));
  const int key = KeyLine(lines, "RepData_Prbr2_Razd1_Page0:");
  // Record 4 alone comes back as block 0 and there is no block 1; its values equal the one-value
  // replies.
  ASSERT_EQ(key, 0);
  EXPECT_EQ(KeyLine(lines, "RepData_Prbr2_Razd1_Page1:"), -1);
  ASSERT_EQ(lines.size(), 14u);
  for (int k = 0; k <= 10; ++k)
    EXPECT_EQ(lines[key + 3 + k], Ask("GetRepData 2 1 4 " + std::to_string(k))) << k;

  // All records of one parameter: the writer still reads that parameter at K+3+6.
  const std::vector<std::string> massFlow = Lines(Ask("GetRepData 3 5 -1 6"));
  // With one parameter over all records, each block is still whole and parameter 6 sits at
  // key+3+6, matching the single-value reply for that record.
  for (int p = 0; KeyLine(massFlow, "RepData_Prbr3_Razd5_Page" + std::to_string(p) + ":") >= 0;
       ++p) {
    const int at = KeyLine(massFlow, "RepData_Prbr3_Razd5_Page" + std::to_string(p) + ":");
    EXPECT_EQ(massFlow[at + 3 + 6], Ask("GetRepData 3 5 " + std::to_string(p) + " 6"));
  }
}

TEST_F(ReplyShapes, MgnDataEndsWithInletOutletAndDifferentialPressure) {
  const std::vector<std::string> lines = Lines(Ask("GetAllMgnData"));
  const int end = KeyLine(lines, "EndMgnDataSum");
  // The three pressures are the lines just above EndMgnDataSum, which is the last line. At least
  // four lines precede the mark, and the difference equals inlet minus outlet within 1e-9.
  ASSERT_GE(end, 4);
  EXPECT_EQ(end + 1, static_cast<int>(lines.size()));
  const double inlet = Number(lines[end - 3]);
  const double outlet = Number(lines[end - 2]);
  const double difference = Number(lines[end - 1]);
  EXPECT_TRUE(inlet > 0.3 && inlet < 6) << lines[end - 3];
  EXPECT_TRUE(outlet > 0.3 && outlet < inlet) << lines[end - 2];
  EXPECT_NEAR(difference, inlet - outlet, 1e-9);
}

TEST_F(ReplyShapes, RequestsTheServerCannotReadRaiseTheServersText) {
  struct TCase {
    const char* Command;
    const char* Name;
    const char* Message;
  } cases[] = {
      {"GetSomething 1", "ru.zelvar.Vak.Error.UnknownCommand", "Unknown command: GetSomething 1"},
      {"", "ru.zelvar.Vak.Error.UnknownCommand", "Unknown command: "},
      {"GetRepData 1 x 0 0", "ru.zelvar.Vak.Error.BadArguments",
       "GetRepData expects four integers: line, section, record, parameter"},
      {"GetRepData 1 4 0", "ru.zelvar.Vak.Error.BadArguments",
       "GetRepData expects four integers: line, section, record, parameter"},
      {"GetAllMgnData 1", "ru.zelvar.Vak.Error.BadArguments", "GetAllMgnData takes no arguments"},
  };
  // Commands the server cannot parse raise errors with the server's own error name and message,
  // and the link stays, so the final request still gets its answer.
  for (const TCase& c : cases) {
    try {
      Ask(c.Command);
      ADD_FAILURE() << "no error for \"" << c.Command << "\"";
    } catch (const EAutoVakError& error) {
      EXPECT_EQ(error.Name(), c.Name);
      EXPECT_STREQ(error.what(), c.Message);
    }
    EXPECT_TRUE(FVak.Connected()) << "a refused request keeps the link";
  }
  EXPECT_EQ(Ask("GetRepData 1 4 2 0"), "21,80");
}

TEST(ReplySeparator, NumbersUseTheSeparatorTheServerWasStartedWith) {
  // Started with '.', the server writes 21.80; the operating time, a whole number, has no
  // separator either way.
  TPrivateBus bus(TPrivateBus::VakSim({"--decimal-separator", "."}));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  EXPECT_EQ(vak.RequestData("GetRepData 1 4 2 0"), "21.80");
  EXPECT_EQ(vak.RequestData("GetRepData 1 4 2 10"), "86400");
}
