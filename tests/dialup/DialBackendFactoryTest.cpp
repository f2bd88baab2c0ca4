#include <gtest/gtest.h>

#include "net/dialup/DialBackendFactory.h"
#include "net/dialup/PppdBackend.h"
#include "net/dialup/SimModemBackend.h"
#include "support/TempDir.h"

namespace {

TEST(DialBackendFactory, ChoosesTheBackendByName) {
  TTempDir dir;
  // The same file is read two ways: the pppd backend lists it by file name, and the sim backend
  // lists its one section.
  dir.Write("modem.script", "modems = Sim\n[Office]\n");
  EXPECT_NE(dynamic_cast<TPppdBackend*>(CreateDialBackend("").get()), nullptr);
  EXPECT_NE(dynamic_cast<TPppdBackend*>(CreateDialBackend("pppd").get()), nullptr);

  const auto peers = CreateDialBackend("pppd:" + dir.Path());
  std::vector<std::string> names;
  ASSERT_EQ(peers->EnumEntries(names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"modem.script"});

  const auto sim = CreateDialBackend("sim:" + dir.File("modem.script"));
  ASSERT_NE(dynamic_cast<TSimModemBackend*>(sim.get()), nullptr);
  ASSERT_EQ(sim->EnumEntries(names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"Office"});

  // Each spec throws: an unknown scheme, sim with no path, a sim script that does not exist, and
  // pppd with an empty folder.
  for (const std::string& bad :
       std::vector<std::string>{"modem", "sim:", "sim:" + dir.File("none"), "pppd:"}) {
    EXPECT_THROW(CreateDialBackend(bad), std::runtime_error) << bad;
  }
}

TEST(DialBackendFactory, ReadsTheEnvironment) {
  TTempDir dir;
  dir.Write("modem.script", "[Depot]\n");
  ::setenv("ZELVAR_DIALUP", ("sim:" + dir.File("modem.script")).c_str(), 1);
  // The variable is removed before any assertion runs, so a failed check cannot leave it set for
  // later tests.
  const auto backend = CreateDialBackend();
  ::unsetenv("ZELVAR_DIALUP");
  std::vector<std::string> names;
  ASSERT_EQ(backend->EnumEntries(names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"Depot"});
}

}  // namespace
