#include <atomic>
#include <thread>

#include "transfer/DialFixture.h"

using namespace std::chrono_literals;

namespace {

const char* const kCloseWaits =
    "  | Завершение работы: ожидание окончания набора номера, не более ";
const char* const kDialCut = "! | Завершение работы: набор номера прерван.";
const char* const kDialStart = "  | Установка соединения с ";

// The dial fixture's modem, with entries whose dials outlast a close's grace.
class DialCloseTest : public DialFixture {
 protected:
  std::string DialScript() const override {
    std::string script = DialFixture::DialScript();
    // fails after about 40 s, as a line that never answers
    script += "[Slow]\nstates = 0 2\ndelay = 13000\nfail = 678\n";
    // neither connects nor fails, and its link never goes once hung up
    script += "[Stuck]\nhang = yes\nhangup = never\n";
    // fails, or connects, well within the grace
    script += "[Short]\nstates = 0 2\ndelay = 200\nfail = 678\n";
    script += "[Quick]\nstates = 0 3\ndelay = 200\n";
    return script;
  }

  // Runs the close on a thread of its own (pumping the dispatcher as the
  // main thread would), so that a close that hangs fails the test instead of
  // hanging it; the bound proves only that it does not hang.
  bool CloseReturns() {
    std::atomic<bool> closed{false};
    std::thread closer([&] {
      Transfer->StopForClose();
      Transfer->HangUpForClose();
      closed = true;
    });
    const bool returned = WaitUntil([&] { return closed.load(); }, 15s);
    closer.join();
    return returned;
  }

  // The log's lines from the first that starts with head on.
  std::vector<std::string> LinesFrom(const std::string& head) {
    const auto texts = LogTexts();
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.starts_with(head); });
    return {found, texts.end()};
  }
};

}  // namespace

// How the modem's dial goes, one row of the table below.
struct TDialCase {
  const char* Entry;
  bool Cut;        // the dial outlasts the grace and is hung up
  bool Delivered;  // the dial connects within the grace and the copy is made
};

class DialCloseCases : public DialCloseTest, public ::testing::WithParamInterface<TDialCase> {};

// Three receivers behind one entry, redials at once after a failure: a close
// while the modem dials stops the queueing, lets the dial end within the
// grace or hangs it up after it, starts no dial after, and returns.
TEST_P(DialCloseCases, ACloseDuringADialEndsItWithinTheGraceAndDialsNoMore) {
  const TDialCase& c = GetParam();
  Options.ChkComAutoDial = true;
  Options.EdCountDial = 3;
  Options.EdPause = 1;
  Transfer->DeliveryGrace = 2s;
  for (const char* file : {"a.txt", "b.txt", "c.txt"}) AddDialReciever(file, c.Entry, 1s);
  Transfer->SButSendClick(true);
  // Nothing pumps the main thread here, so the dial cannot end meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return Probe().FDialing.load(); }));
  ASSERT_TRUE(CloseReturns()) << "the close hangs on the dial";

  const auto closing = LinesFrom(kCloseWaits);
  ASSERT_FALSE(closing.empty()) << "the log does not say the close waits for the dial";
  EXPECT_EQ(closing[0], std::string(kCloseWaits) + "2 с.");
  for (const std::string& line : closing) {
    EXPECT_FALSE(line.starts_with(kDialStart)) << "a dial began after the close: " << line;
  }
  EXPECT_EQ(std::count(closing.begin(), closing.end(), kDialCut), c.Cut ? 1 : 0);
  EXPECT_EQ(DialAttempts(), 1);
  EXPECT_EQ(std::filesystem::exists(Dir.File("out/a.txt")), c.Delivered);
  EXPECT_FALSE(Probe().FDialing);
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);
  EXPECT_FALSE(Transfer->TimerEnabled());
}

INSTANTIATE_TEST_SUITE_P(Modems, DialCloseCases,
                         ::testing::Values(
                             // fails after about 40 s: hung up after the grace
                             TDialCase{"Slow", true, false},
                             // never ends, and its link never goes
                             TDialCase{"Stuck", true, false},
                             // fails within the grace: not redialled
                             TDialCase{"Short", false, false},
                             // connects within the grace: the copy is made
                             TDialCase{"Quick", false, true}),
                         [](const ::testing::TestParamInfo<TDialCase>& row) {
                           return std::string(row.param.Entry);
                         });

// The close begins with the question's answer, before the settings are
// saved: from then on the timer queues nothing and no dial begins, though
// the worker's dial under way goes on until the close waits for it.
TEST_F(DialCloseTest, NothingIsQueuedOrDialledOnceTheCloseHasBegun) {
  Options.ChkComAutoDial = true;
  Options.EdCountDial = 3;
  Options.EdPause = 1;
  TRecieverRec& rec = AddDialReciever("a.txt", "Short", 1s);
  AddDialReciever("b.txt", "Short", 1s);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitUntil([&] { return Probe().FDialing.load(); }));
  Transfer->BeginClose();
  EXPECT_FALSE(Transfer->TimerEnabled());
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);

  // The dial under way fails; the worker neither redials nor takes the next
  // receiver, and a tick that still comes queues nothing.
  ASSERT_TRUE(WaitForWorker());
  Transfer->TimerTimer();
  rec.Transfer.EntryName = "";  // would be copied at once if it were queued
  Transfer->TimerTimer();
  EXPECT_EQ(Transfer->QueuedJobs(), 0u);
  EXPECT_EQ(DialAttempts(), 1);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out/a.txt")));
  ASSERT_TRUE(CloseReturns());
  EXPECT_TRUE(LinesFrom(kCloseWaits).empty()) << "no dial was under way when the close waited";
}
