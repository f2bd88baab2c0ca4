#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/SpawnDetached.h"
#include "support/InheritedSignals.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

// The data server substitute is started this way by a program that blocks the
// stop signals: it must still end on SIGTERM, as a service manager sends it.
TEST(ChildSignals, ADetachedProgramBlocksNothingAndEndsOnSigterm) {
  TTempDir dir;
  const std::string pidFile = dir.File("pid");
  const std::string statusFile = dir.File("status");
  {
    TInheritedSignals inherited;
    ASSERT_TRUE(
        // The shell reads its own status with builtins: a shell blocks every
        // signal while it starts a child, and "cat" could see that moment.
        SpawnDetached(
            "/bin/sh",
            {"-c", "while IFS= read -r line; do echo \"$line\"; done < /proc/$$/status > '" +
                       statusFile + "'; echo $$ > '" + pidFile + "'; exec sleep 60"}));
  }
  ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(pidFile).value_or("").empty(); }));
  const std::string status = ReadWholeFile(statusFile).value_or("");
  EXPECT_EQ(TInheritedSignals::Mask(status, "SigBlk"), 0u) << status;
  EXPECT_EQ(TInheritedSignals::Mask(status, "SigIgn") & TInheritedSignals::Bit(SIGPIPE), 0u)
      << status;

  const pid_t pid = std::stoi(ReadWholeFile(pidFile).value_or("0"));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // Adopted by init, the process may stay a zombie a moment: it has ended all the same.
  const auto ended = [pid] {
    const std::string state = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const auto close = state.rfind(')');
    return state.empty() || (close != std::string::npos && state.substr(close + 2, 1) == "Z");
  };
  EXPECT_TRUE(WaitUntil(ended, std::chrono::seconds(5)));
  if (!ended()) ::kill(pid, SIGKILL);
}
