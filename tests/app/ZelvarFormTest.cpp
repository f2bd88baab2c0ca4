#include <gtest/gtest.h>

#include "app/ZelvarForm.h"
#include "platform/Cp1251.h"
#include "platform/TestDispatcher.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace {

class ZelvarFormTest : public ::testing::Test {
 protected:
  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  TZelvarForm Form{Dispatcher, Messages, Dir.Path()};
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(ZelvarFormTest, StartLineFollowsTheLoadedLogAndTheHelpFileIsRegisteredOnlyWhenPresent) {
  Dir.Write("Log.txt", "one\r\ntwo\r\n");
  Form.FormCreate();
  const auto lines = Form.LBLog().Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "two");
  EXPECT_TRUE(lines[2].starts_with("* "));
  EXPECT_TRUE(EndsWith(lines[2], " Начало работы."));
  EXPECT_EQ(Form.AppPath(), Dir.Path());
  EXPECT_EQ(Form.HelpFile(), "");

  Dir.Write("VrsZel.hlp", "help");
  Form.InitPaths();
  EXPECT_EQ(Form.HelpFile(), Dir.File("VrsZel.hlp"));
}

TEST_F(ZelvarFormTest, CloseAsksOnceWithYesAndNoAndSignalsCloseWithoutAsking) {
  Form.FormCreate();
  Messages.AnswerNext(TMsgAnswer::No);
  EXPECT_FALSE(Form.FormCloseQuery());
  Messages.AnswerNext(TMsgAnswer::Yes);
  EXPECT_TRUE(Form.FormCloseQuery());
  ASSERT_EQ(Messages.Questions.size(), 2u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
  EXPECT_EQ(Messages.Questions[0].Title, "Подтверждение");
  EXPECT_EQ(Messages.Questions[0].Icon, TMsgIcon::Question);
  EXPECT_EQ(Messages.Questions[0].Buttons, TMsgButtons::YesNo);

  EXPECT_TRUE(Form.FormCloseQuery(false));
  EXPECT_EQ(Messages.Questions.size(), 2u);
}

TEST_F(ZelvarFormTest, CloseWritesTheEndLineLastIntoLogTxt) {
  Form.FormCreate();
  Form.FormClose();
  const std::string text = Cp1251ToUtf8(Dir.Read("Log.txt"));
  ASSERT_TRUE(EndsWith(text, " Завершение работы.\r\n")) << text;
  EXPECT_TRUE(text.starts_with("* "));
  EXPECT_NE(text.find(" Начало работы.\r\n* "), std::string::npos);
}
