// A tick's round of many due receivers lets the main thread's other events in
// between receivers, and stays one round: in receiver order, one tick at a
// time, ended by a stop.

#include <string>
#include <vector>

#include "support/RecieverSlots.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

class TickRoundTest : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    std::filesystem::create_directories(Dir.File("out"));
    for (int n = 1; n <= 5; ++n) AddReciever("r" + std::to_string(n) + ".txt", 1s);
    // Every receiver is a round's worth of work: the events come in after each.
    Transfer->TickSlice = 0ms;
    const auto build = Transfer->BuildDataFile;
    Transfer->BuildDataFile = [this, build](int n) {
      Events.push_back("build " + std::to_string(n));
      build(n);
      if (OnBuild) OnBuild(n);
    };
    Transfer->AutoStart();
  }

  std::vector<std::string> Events;
  std::function<void(int)> OnBuild;
};

TEST_F(TickRoundTest, EventsPostedDuringTheRoundRunBetweenReceiversAndNoSecondTickStarts) {
  OnBuild = [this](int n) {
    Dispatcher.Post([this, n] { Events.push_back("event after " + std::to_string(n)); });
    // A tick that comes meanwhile is passed over.
    if (n == 2) Dispatcher.Post([this] { Transfer->TimerTimer(); });
  };
  Dispatcher.Advance(1s);
  EXPECT_EQ(Events, (std::vector<std::string>{
                        "build 1", "event after 1", "build 2", "event after 2", "build 3",
                        "event after 3", "build 4", "event after 4", "build 5", "event after 5"}));
  EXPECT_EQ(Column(List, &TRecieverSlot::Countdown), (std::vector<int>{1, 1, 1, 1, 1}));
  ASSERT_TRUE(WaitForWorker());
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(Dir.Read("out/r" + std::to_string(n) + ".txt"),
              "data of " + std::to_string(n) + " #" + std::to_string(n));
  }
}

TEST_F(TickRoundTest, AStopDuringTheRoundEndsItAndTheReceiversNotReachedStayDue) {
  OnBuild = [this](int n) {
    if (n == 2) Dispatcher.Post([this] { Transfer->SButSendClick(false); });
  };
  Dispatcher.Advance(1s);
  EXPECT_EQ(Built, (std::vector<int>{1, 2}));
  EXPECT_FALSE(Transfer->TimerEnabled());
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);
  EXPECT_EQ(Column(List, &TRecieverSlot::Countdown), (std::vector<int>{1, 1, 0, 0, 0}));
  EXPECT_EQ(LogTexts().back(), "  | Остановка передачи данных.");
}

}  // namespace
