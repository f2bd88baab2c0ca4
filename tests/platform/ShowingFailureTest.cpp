#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Messages.h"
#include "support/ScriptedMessages.h"

// A failure's text comes from outside (a data server's reply where a number was
// expected): the box gets one line of bounded length, not megabytes.
TEST(ShowingFailure, TheBoxGetsTheFailureCleanedAndCut) {
  TScriptedMessages messages;
  RunShowingFailure(messages, [] {
    throw std::runtime_error("Неверное число:\r\n" + std::string(10u << 20, '9'));
  });
  ASSERT_EQ(messages.Errors.size(), 1u);
  const std::string& text = messages.Errors[0];
  EXPECT_TRUE(text.starts_with("Неверное число:  999")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("9…"));
  EXPECT_LE(text.size(), 1000u + std::string("…").size());
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// A failure of the system keeps its fixed text in the box; the system's reason
// goes to stderr beside it, marked as an error for a journal that takes stderr.
TEST(ShowingFailure, TheSystemsReasonGoesToStderrBesideTheText) {
  struct TCase {
    bool UnderJournal;
    std::string Expected;
  };
  const std::string reason = std::make_error_code(std::errc::no_space_on_device).message();
  const TCase cases[] = {
      {.UnderJournal = false, .Expected = "zelvar: Unable to write to /a/Zelvar.ini: " + reason},
      {.UnderJournal = true, .Expected = "<3>zelvar: Unable to write to /a/Zelvar.ini: " + reason},
  };
  for (const TCase& c : cases) {
    TScriptedMessages messages;
    testing::internal::CaptureStderr();
    struct stat info {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &info), 0);
    const std::string stream = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    if (c.UnderJournal) ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
    RunShowingFailure(messages, [] {
      throw EReasonedError("Unable to write to /a/Zelvar.ini",
                           std::make_error_code(std::errc::no_space_on_device));
    });
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Expected + "\n");
    EXPECT_EQ(messages.Errors, std::vector<std::string>{"Unable to write to /a/Zelvar.ini"});
  }
}
