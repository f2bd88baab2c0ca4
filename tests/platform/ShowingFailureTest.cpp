#include <gtest/gtest.h>

#include <stdexcept>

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
