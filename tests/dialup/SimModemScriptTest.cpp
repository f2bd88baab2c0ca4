/*
 * Checks the parser of simulated-modem scripts: a sample script is read into its modem list and
 * its entries, with defaults for any key an entry leaves out. Each malformed line makes the parser
 * throw a std::runtime_error whose text names the fault, and so does loading a path that does not
 * exist.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "net/dialup/SimModemScript.h"

namespace {

TEST(SimModemScript, ReadsEntriesAndDefaults) {
  // Lines starting with "#" or ";" are skipped; "modems = A, B ," must come out as just A and B,
  // trimmed and without the empty item after the last comma.
  std::istringstream in(R"(# station phonebook
modems = A, B ,
[Office line]
states = 0 2 8192
delay = 5
; comment
[Busy]
fail = 676
hang = yes
hangup = never
)");
  const TSimScript script = ParseSimScript(in);
  EXPECT_EQ(script.Modems, (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(script.Entries.count("Office line"), 1u);
  const TSimEntry& office = script.Entries.at("Office line");
  EXPECT_EQ(office.States, (std::vector<int>{0, 2, 8192}));
  EXPECT_EQ(office.DelayMs, 5);
  EXPECT_EQ(office.FailError, 0);
  const TSimEntry& busy = script.Entries.at("Busy");
  EXPECT_EQ(busy.FailError, 676);
  EXPECT_TRUE(busy.Hang);
  // The word "never" must read as -1.
  EXPECT_EQ(busy.HangUpDelayMs, -1);
  // A key missing from an entry leaves the value of a default-constructed TSimEntry.
  EXPECT_EQ(busy.States, TSimEntry().States);
}

TEST(SimModemScript, FaultsNameTheLine) {
  const struct {
    const char* Text;
    const char* Fault;
  } cases[] = {
      {"[A]\ndelay = soon\n", "line 2"},
      {"[A]\nstates = 0 x 2\n", "line 2"},
      {"[A]\nfail = -5\n", "line 2"},
      {"\n[A\n", "line 2"},
      {"[ ]\n", "line 1"},
      {"[A]\ncolour = red\n", "unknown key"},
      {"delay = 5\n", "outside an entry"},
      {"[A]\njust words\n", "key = value"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.Text);
    try {
      ParseSimScript(in);
      // Reaching this line means the text was accepted; the loop still goes on to the remaining
      // cases.
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const std::runtime_error& fault) {
      EXPECT_NE(std::string(fault.what()).find(c.Fault), std::string::npos)
          << c.Text << " -> " << fault.what();
    }
  }
}

TEST(SimModemScript, MissingFileIsAClearError) {
  EXPECT_THROW(LoadSimScript("/nonexistent/dialup.script"), std::runtime_error);
}

}  // namespace
