#include "transfer/DialFixture.h"

using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kBusyAttempt{"  | Установка соединения с \"Busy\".",
                                            "! | Ошибка связи."};

}  // namespace

// The stop pressed while the modem dials is refused with the message and
// drops the queue; the dial under way ends by itself, and the dropped job is
// not dialled again. Then the stop goes through.
TEST_F(DialFixture, StopWhileDiallingLetsTheDialEndAndRedialsNoDroppedJob) {
  Options.ChkComAutoDial = true;
  Options.EdCountDial = 2;
  Options.EdPause = 1;
  AddDialReciever("a.txt", "Busy");
  Transfer->SButSendClick(true);
  // Nothing pumps the main thread here, so the dial cannot end meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return Probe().FDialing.load(); }));
  Transfer->SButSendClick(false);
  ASSERT_EQ(Messages.Notices.size(), 1u);
  EXPECT_TRUE(Messages.Notices[0].starts_with("Программа устанавливает соединение."));
  EXPECT_TRUE(Transfer->SButSendDown());
  EXPECT_FALSE(Transfer->TimerEnabled());
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);
  EXPECT_TRUE(Probe().FDialing);

  ASSERT_TRUE(WaitForWorker());
  Transfer->SButSendClick(false);
  std::vector<std::string> expected{"  | Запуск передачи данных."};
  expected.insert(expected.end(), kBusyAttempt.begin(), kBusyAttempt.end());
  expected.push_back("  | Остановка передачи данных.");
  EXPECT_EQ(LogTexts(), expected);
  EXPECT_FALSE(Transfer->SButSendDown());
}

// Stopped while it pauses between two dials, the worker drops the redial at
// once; the job queued after a restart is not taken for the dropped one.
TEST_F(DialFixture, StopDuringTheRedialPauseEndsTheRedialAndKeepsTheNextJob) {
  Options.ChkComAutoDial = true;
  Options.EdCountDial = 3;
  Options.EdPause = 120;
  TRecieverRec& rec = AddDialReciever("a.txt", "Busy");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto texts = LogTexts();
        return std::find(texts.begin(), texts.end(), kBusyAttempt[1]) != texts.end();
      },
      &Dispatcher));
  Transfer->SButSendClick(false);

  rec.Transfer.EntryName = "";  // the receiver now goes without dial-up
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #2");
  EXPECT_EQ(DialAttempts(), 1);
}
