#include <QTimer>

#include "gui/WindowFixture.h"
#include "platform/Cp1251.h"
#include "support/TransferProbe.h"

class CloseWindowTest : public WindowFixture {};

// A shut-down signal during a dial is not put off: the close says in the log
// that it waits for the dial, gives it its grace, then gives it up and ends.
TEST_F(CloseWindowTest, AShutDownSignalDuringADialClosesAfterTheDialsGrace) {
  Start();
  TTransferProbe transfer(Form->Transfer());
  Form->Transfer().DeliveryGrace = std::chrono::milliseconds(300);
  transfer.FDialing = true;  // the worker is dialling, and the dial never ends
  Window->CloseWithoutQuestion();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Messages.Questions.empty()) << "a signal closes without the question";
  EXPECT_FALSE(transfer.FDialing);
  const std::string log = Cp1251ToUtf8(Dir.Read("Log.txt"));
  const std::size_t waits =
      log.find(" Завершение работы: ожидание окончания набора номера, не более 1 с.\r\n");
  const std::size_t cut = log.find(" Завершение работы: набор номера прерван.\r\n");
  const std::size_t end = log.find(" Завершение работы.\r\n");
  ASSERT_NE(waits, std::string::npos) << log;
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_LT(waits, cut) << log;
  EXPECT_LT(cut, end) << log;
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
