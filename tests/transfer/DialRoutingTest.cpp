#include "transfer/DialFixture.h"

using namespace std::chrono_literals;

namespace {

struct TRoute {
  const char* Name;
  const char* Active;  // the connection that is up
  const char* Job;     // the entry the receiver names
  bool Dials;
  bool Delivered;
};
void PrintTo(const TRoute& c, std::ostream* os) { *os << c.Name; }

class RouteTest : public DialFixture, public ::testing::WithParamInterface<TRoute> {};

}  // namespace

// A job for the entry that is up goes over it; names match with only the
// Latin letters folded. Any other entry is dialled, the connection up hung up
// first.
TEST_P(RouteTest, AJobGoesOverTheConnectionOfItsEntryOrDialsItsOwn) {
  const TRoute& c = GetParam();
  const int handle = ConnectElsewhere(c.Active);
  Transfer->TimerTimer();  // the tick that lists it
  ASSERT_EQ(Probe().FConnEntry.Get(), c.Active);
  ASSERT_EQ(Probe().FConnHandle, handle);
  AddDialReciever("a.txt", c.Job);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(DialAttempts(), c.Dials ? 1 : 0);
  EXPECT_EQ(HasLink(c.Active), !c.Dials);
  EXPECT_EQ(std::filesystem::exists(Dir.File("out/a.txt")), c.Delivered);
}

// "склад" is not in the phonebook: its dial fails.
INSTANTIATE_TEST_SUITE_P(
    Entries, RouteTest,
    ::testing::Values(TRoute{"LatinUpperCase", "Office", "OFFICE", false, true},
                      TRoute{"LatinLowerCase", "Office", "office", false, true},
                      TRoute{"CyrillicSame", "Склад", "Склад", false, true},
                      TRoute{"CyrillicCaseDiffers", "Склад", "склад", true, false},
                      TRoute{"AnotherEntry", "Склад", "Office", true, true}),
    [](const auto& test) { return std::string(test.param.Name); });

// The hang-up of the other connection must be over before the new dial
// begins: both would need the one modem.
TEST_F(DialFixture, TheConnectionOfAnotherEntryIsHungUpBeforeTheDial) {
  ConnectElsewhere("Склад");
  Transfer->TimerTimer();
  std::atomic<int> dialling{0};
  std::atomic<bool> otherUpAtDial{true};
  Probe().Dial.OnDialing = [&](TDialer&) {
    otherUpAtDial = HasLink("Склад");
    ++dialling;
  };
  AddDialReciever("a.txt", "Office");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(dialling, 1);
  EXPECT_FALSE(otherUpAtDial);
  EXPECT_EQ(Links(), std::vector<std::string>{"Office"});
}

// The record of the connection is whichever the listing reported last (the
// names are trimmed): a job for that one goes over it, a job for the other
// one, though it is up, dials.
TEST_F(DialFixture, OfTwoActiveConnectionsTheLastReportedWins) {
  ConnectElsewhere("Office");
  const int last = ConnectElsewhere("Склад");
  Transfer->TimerTimer();
  EXPECT_EQ(Probe().FConnEntry.Get(), "Склад");
  EXPECT_EQ(Probe().FConnHandle, last);

  Transfer->DialActiveConnection(7, "  Office ");
  EXPECT_EQ(Probe().FConnEntry.Get(), "Office");
  EXPECT_EQ(Probe().FConnHandle, 7);
  Transfer->TimerTimer();

  AddDialReciever("a.txt", "Склад");
  AddDialReciever("b.txt", "Office");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  const auto texts = LogTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "  | Установка соединения с \"Office\"."), 1);
  EXPECT_EQ(DialAttempts(), 1);
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #1");
  EXPECT_EQ(Dir.Read("out/b.txt"), "data of 2 #2");
}
