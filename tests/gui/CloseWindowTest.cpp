#include <QTimer>

#include "gui/WindowFixture.h"
#include "platform/Cp1251.h"
#include "support/TransferProbe.h"

class CloseWindowTest : public WindowFixture {};

TEST_F(CloseWindowTest, AShutDownSignalDuringADialClosesOnceTheDialHasEnded) {
  Start();
  TTransferProbe transfer(Form->Transfer());
  transfer.FDialing = true;  // the worker is dialling
  Window->CloseWithoutQuestion();
  QTest::qWait(700);  // past the first retry
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Cp1251ToUtf8(Dir.Read("Log.txt")).find(" Завершение работы."), std::string::npos);

  transfer.FDialing = false;  // the dial has ended
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Window->isVisible(); }, 5000));
  EXPECT_TRUE(Messages.Questions.empty()) << "a signal closes without the question";
  EXPECT_NE(Cp1251ToUtf8(Dir.Read("Log.txt")).find(" Завершение работы."), std::string::npos);
}

TEST_F(CloseWindowTest, TheOperatorsCloseDuringADialIsRefusedSilently) {
  Start();
  TTransferProbe(Form->Transfer()).FDialing = true;
  Window->close();
  QTest::qWait(700);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(Messages.Questions.empty());

  TTransferProbe(Form->Transfer()).FDialing = false;
  Messages.AnswerNext(TMsgAnswer::Yes);
  Window->close();
  EXPECT_FALSE(Window->isVisible());
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
}

// While the shut-down waits for a delivery the window takes no commands: a
// click on the transfer switch then would start transfer in a closing program.
TEST_F(CloseWindowTest, TheWindowTakesNoCommandsWhileTheShutDownWaitsForADelivery) {
  Start();
  TTransferProbe transfer(Form->Transfer());
  transfer.FSending = true;  // the worker is delivering
  bool enabledDuringTheWait = true;
  QTimer::singleShot(100, [&] {
    enabledDuringTheWait = Window->isEnabled();
    Click("SButSend");
    transfer.FSending = false;  // the delivery has ended
  });
  Window->CloseWithoutQuestion();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(enabledDuringTheWait);
  const std::string log = Cp1251ToUtf8(Dir.Read("Log.txt"));
  EXPECT_EQ(log.find(" Запуск передачи данных."), std::string::npos) << log;
  EXPECT_NE(log.find(" Завершение работы."), std::string::npos);
}
