#include "transfer/DialFixture.h"

using namespace std::chrono_literals;

namespace {

const std::string kStart = "  | Запуск передачи данных.";

// The log after the start line.
std::vector<std::string> AfterStart(std::vector<std::string> texts) {
  EXPECT_FALSE(texts.empty());
  if (!texts.empty()) {
    EXPECT_EQ(texts.front(), kStart);
    texts.erase(texts.begin());
  }
  return texts;
}

struct TFailedDial {
  const char* Name;
  const char* Entry;
  bool Redial;
  int Attempts;
  const char* Status;  // PModemState afterwards
};
void PrintTo(const TFailedDial& c, std::ostream* os) { *os << c.Name; }

class FailedDialTest : public DialFixture, public ::testing::WithParamInterface<TFailedDial> {};

}  // namespace

// Each attempt logs its start and " Ошибка связи."; the job is dropped, the
// failed link is hung up and the record of the connection stays empty.
TEST_P(FailedDialTest, EndsInTheErrorLineAfterTheAttemptsTheRedialSwitchAllows) {
  const TFailedDial& c = GetParam();
  AddDialReciever("a.txt", c.Entry);
  Options.ChkComAutoDial = c.Redial;
  Options.EdCountDial = 2;
  Options.EdPause = 1;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  std::vector<std::string> expected;
  for (int i = 0; i < c.Attempts; ++i) {
    expected.push_back("  | Установка соединения с \"" + std::string(c.Entry) + "\".");
    expected.push_back("! | Ошибка связи.");
  }
  expected.push_back("! | Повтор передачи через 15 с: " + Dir.File("out/a.txt"));
  EXPECT_EQ(AfterStart(LogTexts()), expected);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out/a.txt")));
  EXPECT_EQ(Probe().PModemState.Get(), c.Status);
  EXPECT_EQ(Probe().FConnEntry.Get(), "");
  EXPECT_EQ(Probe().FConnHandle, 0);
  EXPECT_TRUE(Probe().FDialFailed);
  EXPECT_FALSE(Probe().FDialing);
  EXPECT_TRUE(Links().empty());
}

// "Nowhere" is not in the phonebook: the dialler refuses at once through its
// error event, so the worker does not sit out the dial limit (three minutes
// here) and no status text comes.
INSTANTIATE_TEST_SUITE_P(Lines, FailedDialTest,
                         ::testing::Values(TFailedDial{"BusyWithoutRedial", "Busy", false, 1,
                                                       " The line is busy."},
                                           TFailedDial{"NoAnswerRedialledTwice", "NoAnswer", true,
                                                       3, " There is no answer."},
                                           TFailedDial{"UnknownEntry", "Nowhere", false, 1, ""}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(DialFixture, ADialThatNeverEndsFailsAfterTheLimitAndTheNextJobGoesOn) {
  Transfer->DialDoneLimit = 300ms;
  AddDialReciever("a.txt", "Endless");
  AddReciever("b.txt", 1h);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(AfterStart(LogTexts()), (std::vector<std::string>{
                                        "  | Установка соединения с \"Endless\".",
                                        "! | Ошибка связи.",
                                        "! | Повтор передачи через 15 с: " + Dir.File("out/a.txt"),
                                        "  | Передача: " + Dir.File("out/b.txt"),
                                        "  | Передано: " + Dir.File("out/b.txt"),
                                    }));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out/a.txt")));
  EXPECT_EQ(Probe().PModemState.Get(), " Нет ответа от модема.");
  EXPECT_TRUE(Links().empty());  // the endless dial was hung up
}

// A tick during the dial records the connection, as every second does while
// transfer runs; the copy then goes over it and, with "AutoDisconnect", ends
// it. Left up, it carries the next job of the entry without a new dial.
class HangUpAfterDeliveryTest : public DialFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HangUpAfterDeliveryTest, DeliveryOverTheDialledConnectionHangsUpOnlyWhenAsked) {
  const bool autoDisconnect = GetParam();
  Options.ChkComAutoDisconnect = autoDisconnect;
  std::vector<std::string> statuses;
  Transfer->OnModemState = [&](const std::string& text) { statuses.push_back(text); };
  AddDialReciever("a.txt", "Office", 5s);
  Transfer->SButSendClick(true);
  TickWhileDialling("Office");
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(AfterStart(LogTexts()), (std::vector<std::string>{
                                        "  | Установка соединения с \"Office\".",
                                        "  | Установлено соединение с \"Office\".",
                                        "  | Передача: " + Dir.File("out/a.txt"),
                                        "  | Передано: " + Dir.File("out/a.txt"),
                                    }));
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #1");
  std::vector<std::string> expected{
      " Открывается порт",       " Порт открыт", " Набор номера...",  " Устройство подключено",
      " Подтверждение пройдено", " Подключено",  " Связь установлена"};
  if (autoDisconnect) expected.push_back("");
  EXPECT_EQ(statuses, expected);
  EXPECT_EQ(Links(),
            autoDisconnect ? std::vector<std::string>{} : std::vector<std::string>{"Office"});
  EXPECT_EQ(Probe().FConnEntry.Get(), autoDisconnect ? "" : "Office");

  Dispatcher.Advance(5s);  // the receiver's next job
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #2");
  EXPECT_EQ(DialAttempts(), autoDisconnect ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(AutoDisconnect, HangUpAfterDeliveryTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "On" : "Off"; });

// Before any tick has listed the new connection its record is empty: the
// connected line names no entry and the hang-up after the copy has nothing to
// hang up. The next tick finds the connection, and the next job goes over it
// and then hangs it up.
TEST_F(DialFixture, AConnectionNoTickHasListedIsNamedEmptyAndOutlivesItsFirstDelivery) {
  Options.ChkComAutoDisconnect = true;
  AddDialReciever("a.txt", "Office", 5s);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  const auto texts = AfterStart(LogTexts());
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "  | Установлено соединение с \"\".");
  EXPECT_EQ(Links(), std::vector<std::string>{"Office"});

  Dispatcher.Advance(5s);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #2");
  EXPECT_EQ(DialAttempts(), 1);
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(Probe().FConnEntry.Get(), "");
}

// After a dial the destination may take a while to appear in the network; the
// copy waits for it up to "EdWaitNet" seconds and is attempted all the same.
struct TNetWait {
  const char* Name;
  int WaitNet;
  bool AppearsLate;
};
void PrintTo(const TNetWait& c, std::ostream* os) { *os << c.Name; }

class NetWaitTest : public DialFixture, public ::testing::WithParamInterface<TNetWait> {};

TEST_P(NetWaitTest, TheCopyWaitsForTheDestinationFolderBehindTheConnection) {
  const TNetWait& c = GetParam();
  Options.EdWaitNet = c.WaitNet;
  std::vector<std::string> statuses;
  Transfer->OnModemState = [&](const std::string& text) { statuses.push_back(text); };
  AddDialReciever("a.txt", "Склад").Transfer.PathName = Dir.File("net/");
  Transfer->SButSendClick(true);
  if (c.AppearsLate) {
    ASSERT_TRUE(WaitUntil([&] { return Probe().PModemState.Get() == "Ожидание входа в сеть..."; },
                          &Dispatcher));
    std::filesystem::create_directories(Dir.File("net"));
  }
  ASSERT_TRUE(WaitForWorker());

  const std::string target = Dir.File("net/a.txt");
  std::vector<std::string> expected{"  | Установка соединения с \"Склад\".",
                                    "  | Установлено соединение с \"\".",
                                    "  | Передача: " + target};
  if (c.AppearsLate) {
    expected.push_back("  | Передано: " + target);
  } else {
    expected.push_back("! | Каталог не найден: " + Dir.File("net/"));
    expected.push_back("! | Ошибка при передаче: " + target);
    expected.push_back("! |   Причина: No such file or directory");
    expected.push_back("! | Повтор передачи через 15 с: " + target);
  }
  EXPECT_EQ(AfterStart(LogTexts()), expected);
  EXPECT_EQ(std::filesystem::exists(target), c.AppearsLate);
  const auto waiting = std::find(statuses.begin(), statuses.end(), "Ожидание входа в сеть...");
  if (c.WaitNet == 0) {
    EXPECT_EQ(waiting, statuses.end());
  } else {
    ASSERT_NE(waiting, statuses.end());
    ASSERT_NE(waiting + 1, statuses.end());
    EXPECT_EQ(*(waiting + 1), "");  // cleared when the wait ends
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, NetWaitTest,
                         ::testing::Values(TNetWait{"AppearsWhileWaiting", 30, true},
                                           TNetWait{"NeverAppears", 1, false},
                                           TNetWait{"NoWait", 0, false}),
                         [](const auto& test) { return std::string(test.param.Name); });
