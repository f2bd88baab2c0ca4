/*
 * Tests the transfer's timer cycle and send button against the fixture's dispatcher clock, where
 * each advanced second is one timer tick counting down every active receiver. Builds are recorded
 * in Built, and the worker copies their staging files into out/ once WaitForWorker has drained the
 * queue. The cases cover the automatic start, a manual start, stopping with no receivers, while
 * dialing and during a copy, and a build that throws.
 */
#include <filesystem>
#include <thread>

#include "support/ChildProcess.h"
#include "support/RecieverSlots.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

TEST_F(TransferFixture, OneHourRecieverFallsDueOnThe3600thTickAndIsReloaded) {
  AddReciever("hour.txt", 1h);
  std::filesystem::create_directories(Dir.File("out"));
  Transfer->AutoStart();
  EXPECT_TRUE(Transfer->TimerEnabled());
  EXPECT_TRUE(Built.empty());  // the automatic start queues nothing at once

  // A one-hour interval is 3600 ticks, so 3599 advances leave the countdown at 1 and nothing
  // built.
  Dispatcher.Advance(3599s);
  EXPECT_TRUE(Built.empty());
  EXPECT_EQ(List.Slot(1).Countdown, 1);
  Dispatcher.Advance(1s);
  EXPECT_EQ(Built, std::vector<int>{1});
  EXPECT_EQ(List.Slot(1).Countdown, 3600);
  ASSERT_TRUE(WaitForWorker());
  // The marker's "#1" is Built.size() at build time, the first build of the run.
  EXPECT_EQ(Dir.Read("out/hour.txt"), "data of 1 #1");
}

TEST_F(TransferFixture, StartQueuesActiveRecieversWithAFileNameInOrderAndBuildsBeforeReturning) {
  AddReciever("a.txt", 10s);
  // An empty file name keeps this receiver out of the queue, and SendEnabled false below excludes
  // receiver 4, so only 1 and 3 are built.
  AddReciever("", 10s);
  AddReciever("c.txt", 10s);
  AddReciever("d.txt", 10s).SendEnabled = false;
  std::filesystem::create_directories(Dir.File("out"));

  Transfer->SButSendClick(true);
  EXPECT_EQ(Built, (std::vector<int>{1, 3}));
  EXPECT_TRUE(Transfer->SButSendDown());
  EXPECT_FALSE(Transfer->SButConfEnabled());
  EXPECT_EQ(Column(List, &TRecieverSlot::Countdown),
            (std::vector<int>{10, 10, 10, 10}));  // a start does not reload
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #1");
  // "#2" because c.txt was the second build of this start.
  EXPECT_EQ(Dir.Read("out/c.txt"), "data of 3 #2");
  EXPECT_EQ(LogTexts().front(), "  | Запуск передачи данных.");

  // The receiver without a file name keeps counting down below zero.
  Dispatcher.Advance(15s);
  // Never queued, it is never reloaded: 10 minus 15 ticks gives -5.
  EXPECT_EQ(List.Slot(2).Countdown, -5);
  EXPECT_EQ(List.Slot(4).Countdown, 10);  // inactive receivers do not count
}

TEST_F(TransferFixture, StartWithoutRecieversStaysDownWithTheTimerOffAndLogsTheStop) {
  Transfer->SButSendClick(true);
  EXPECT_TRUE(Transfer->SButSendDown());
  EXPECT_FALSE(Transfer->TimerEnabled());
  EXPECT_FALSE(Transfer->SButConfEnabled());
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"  | Остановка передачи данных."});
}

TEST_F(TransferFixture, StopWaitsForTheCopyUnderWayThenLogsTheStop) {
  AddReciever("slow.txt", 10s);
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFiles = true;

  // Another holder of the staging files keeps the worker inside its delivery
  // until the stop is already waiting.
  std::unique_lock<std::mutex> staging(Transfer->StagingLock(), std::defer_lock);
  std::atomic<bool> held{false};
  std::atomic<bool> stopping{false};
  std::thread holder([&] {
    staging.lock();
    held = true;
    while (!stopping) std::this_thread::sleep_for(1ms);
    // The extra wait lets the stop click reach its wait before the staging lock frees the
    // delivery.
    std::this_thread::sleep_for(200ms);  // the stop is waiting by now
    staging.unlock();
  });
  while (!held) std::this_thread::sleep_for(1ms);
  Transfer->BuildDataFile = [this](int) { Dir.Write("Send/1/slow.txt", "slow data"); };
  Transfer->SButSendClick(true);
  // The worker is inside the delivery, held at the staging files.
  ASSERT_TRUE(WaitUntil([&] { return Probe().FSending.load(); }));
  stopping = true;
  Transfer->SButSendClick(false);
  holder.join();

  EXPECT_EQ(Dir.Read("out/slow.txt"), "slow data");  // the copy had finished
  EXPECT_FALSE(Transfer->SButSendDown());
  EXPECT_TRUE(Transfer->SButConfEnabled());
  EXPECT_FALSE(Transfer->TimerEnabled());
  const auto texts = LogTexts();
  ASSERT_GE(texts.size(), 3u);
  // Entry 0 is the start message, so the copy's line comes next.
  EXPECT_EQ(texts[1], "  | Передача: " + Dir.File("out/slow.txt"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "  | Остановка передачи данных."), texts.end());
}

TEST_F(TransferFixture, StopWhileDialingIsRefusedWithTheMessageAndDropsTheQueue) {
  AddReciever("a.txt", 10s);
  Transfer->AutoStart();
  {
    // The job goes in under FJobLock, so the refused stop has a non-empty queue to drop.
    std::lock_guard guard(Probe().FJobLock);
    Probe().FJobList.push_back(TJob{.Reciever = 1,
                                    .DialEntry = "queued",
                                    .Source = std::nullopt,
                                    .Destination = TCopyDestination{"/x/", "a.txt"}});
  }
  // FDialing is set only around the click, so this stop is refused for dialing.
  Probe().FDialing = true;
  Transfer->SButSendClick(false);
  Probe().FDialing = false;

  ASSERT_EQ(Messages.Notices.size(), 1u);
  EXPECT_EQ(Messages.Notices[0],
            "Программа устанавливает соединение.\r\n"
            "После установки соединения или сообщения об ошибке\r\n"
            "нажмите на кнопку \"Передача\" повторно.");
  EXPECT_TRUE(Transfer->SButSendDown());
  EXPECT_FALSE(Transfer->TimerEnabled());
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"  | Запуск передачи данных."});
}

TEST_F(TransferFixture, BuildFailureReachesTheOperatorAndLaterRecieversWaitForTheNextTick) {
  // With 2-second intervals both receivers fall due on the second tick; receiver 1 throws, is
  // reloaded to 2, and receiver 2, never reached, stays at 0.
  AddReciever("a.txt", 2s);
  AddReciever("b.txt", 2s);
  bool fail = true;
  Transfer->BuildDataFile = [&](int n) {
    Built.push_back(n);
    if (fail && n == 1) throw std::runtime_error("Сервер не отвечает");
  };
  Transfer->AutoStart();
  Dispatcher.Advance(2s);
  EXPECT_EQ(Built, std::vector<int>{1});
  EXPECT_EQ(Messages.Errors, std::vector<std::string>{"Сервер не отвечает"});
  EXPECT_EQ(Transfer->QueuedJobs(), 1u);  // the failed receiver's job stays queued
  EXPECT_EQ(Column(List, &TRecieverSlot::Countdown), (std::vector<int>{2, 0}));

  fail = false;
  // On this tick receiver 2 is still at 0 and is built, while receiver 1 drops from 2 to 1.
  Dispatcher.Advance(1s);
  EXPECT_EQ(Built, (std::vector<int>{1, 2}));  // the second is still due, the first waits
  EXPECT_TRUE(Transfer->TimerEnabled());
}
