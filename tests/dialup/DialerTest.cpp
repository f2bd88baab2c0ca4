/*
 * Drives TDialer against the simulated backend parsed from kStationScript, with a dispatcher that
 * runs posted work only when the test pumps it. The fixture records every callback, so each test
 * can check the order of states, the error codes and texts, and the thread that delivered them. An
 * asynchronous dial is followed by pumping until Ended() holds, while a synchronous dial returns
 * its result directly. The backend is shared, so tests also ask it for link status to see what the
 * dialer left open or hung up.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DialTestSupport.h"
#include "net/dialup/Dialer.h"

namespace {

// One OnAsyncEvent call as the test saw it, with the calling thread kept so that delivery on the
// owning thread can be checked.
struct TNotification {
  int State;
  int Error;
  std::string Text;
  std::thread::id Thread;
};

class DialerTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so Dispatcher and Backend already exist when
  // Dial is built from them. Reordering the fields would hand Dial unconstructed objects.
  DialerTest() : Backend(SimBackend(kStationScript)), Dial(Dispatcher, Backend) {
    Dial.OnAsyncEvent = [this](TDialer&, int state, int error, const std::string& text) {
      Notifications.push_back({state, error, text, std::this_thread::get_id()});
    };
    Dial.OnDialing = [this](TDialer&) { ++Dialings; };
    Dial.OnConnect = [this](TDialer&) { ++Connects; };
    Dial.OnError = [this](TDialer&, int code, const std::string& text) {
      Errors.emplace_back(code, text);
    };
  }

  // An asynchronous dial is over once a notification carries an error or reports the connected
  // state. With no notification yet, it is still running.
  bool Ended() const {
    return !Notifications.empty() &&
           (Notifications.back().Error != 0 || Notifications.back().State == RASCS_Connected);
  }

  std::vector<int> States() const {
    std::vector<int> states;
    for (const auto& notification : Notifications) states.push_back(notification.State);
    return states;
  }

  TTestDispatcher Dispatcher;
  std::shared_ptr<TSimModemBackend> Backend;
  TDialer Dial;
  std::vector<TNotification> Notifications;
  std::vector<std::pair<int, std::string>> Errors;
  int Dialings = 0;
  int Connects = 0;
};

TEST_F(DialerTest, AsyncDialReportsEveryStateInOrderOnTheOwningThread) {
  Dial.SetLanguage(TLanguage::Russian);
  Dial.SetEntry("Office");
  ASSERT_EQ(Dial.DialEntry(), 0);
  EXPECT_EQ(Dialings, 1);
  EXPECT_NE(Dial.ConnHandle(), 0);
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));

  // The entry's scripted states 0 1 2 3 14 18, followed by one connected notification.
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 2, 3, 14, 18, RASCS_Connected}));
  for (const auto& notification : Notifications) {
    EXPECT_EQ(notification.Thread, std::this_thread::get_id());
    EXPECT_EQ(notification.Error, 0);
  }
  // Index 2 is state 2, whose text follows the Russian setting. The busy-line test shows that
  // error texts stay in English.
  EXPECT_EQ(Notifications[2].Text, "Набор номера...");
  EXPECT_EQ(Notifications.back().Text, "Связь установлена");
  EXPECT_EQ(Connects, 0) << "an asynchronous dial never fires OnConnect";
  EXPECT_TRUE(Errors.empty());
}

TEST_F(DialerTest, BusyLineEndsWithTheErrorAndItsTextInAnyLanguage) {
  Dial.SetLanguage(TLanguage::Russian);
  Dial.SetEntry("Busy line");
  ASSERT_EQ(Dial.DialEntry(), 0);
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));

  // The busy script plays 0 1 2 and then repeats its last state, this time carrying the failure.
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 2, 2}));
  EXPECT_EQ(Notifications.back().Error, ERROR_LINE_BUSY);
  EXPECT_EQ(Notifications.back().Text, "The line is busy.");
  EXPECT_EQ(Connects, 0);
  // The failed link is known until its owner hangs it up, as the handlers do.
  TRasConnStatus status;
  // The failed link's status still reports the error until HangUp runs; after that the handle is
  // unknown to the backend.
  EXPECT_EQ(Backend->GetConnectStatus(Dial.ConnHandle(), status), 0);
  EXPECT_EQ(status.Error, ERROR_LINE_BUSY);
  EXPECT_EQ(Dial.HangUp(), 0);
  EXPECT_EQ(Backend->GetConnectStatus(Dial.ConnHandle(), status), ERROR_INVALID_HANDLE);
}

TEST_F(DialerTest, UnknownEntryFailsAtOnceWithoutDialling) {
  // In both modes an unknown entry is refused before dialling. There is one OnError with the text
  // of the failed step, no OnDialing, no connection, and nothing queued for the dispatcher.
  for (const TDialMode mode : {dmAsync, dmSync}) {
    Errors.clear();
    Dial.SetDialMode(mode);
    Dial.SetEntry("Nowhere");
    EXPECT_EQ(Dial.DialEntry(), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], std::make_pair(static_cast<int>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY),
                                        std::string("GetEntryDialParams failed")));
  }
  EXPECT_EQ(Dialings, 0);
  std::vector<TRasConn> connections;
  Backend->EnumConnections(connections);
  EXPECT_TRUE(connections.empty());
  Dispatcher.RunPending();
  EXPECT_TRUE(Notifications.empty());
}

TEST_F(DialerTest, DialEntryHangsUpTheConnectionItDialledBefore) {
  Dial.SetEntry("Office");
  ASSERT_EQ(Dial.DialEntry(), 0);
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));
  const int first = Dial.ConnHandle();
  // Dialling again on the same dialer first hangs up its earlier link: the old handle becomes
  // invalid and a new handle is issued.
  ASSERT_EQ(Dial.DialEntry(), 0);
  TRasConnStatus status;
  EXPECT_EQ(Backend->GetConnectStatus(first, status), ERROR_INVALID_HANDLE);
  EXPECT_NE(Dial.ConnHandle(), first);
}

TEST_F(DialerTest, HangUpEndsTheLinkAndKeepsTheHandle) {
  std::vector<std::string> listed;
  Dial.OnActiveConnection = [&](TDialer&, int, const TRasConnStatus&, const std::string&,
                                const std::string& entry, const std::string&,
                                const std::string&) { listed.push_back(entry); };
  EXPECT_EQ(Dial.HangUp(), ERROR_INVALID_HANDLE) << "nothing dialled yet: returns at once";

  Dial.SetEntry("Endless");
  ASSERT_EQ(Dial.DialEntry(), 0);
  // Three notifications means Endless has played states 0 1 2 and now sits at its hang, so the
  // link is live and GetConnections lists it.
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Notifications.size() == 3; }));
  ASSERT_EQ(Dial.GetConnections(), 0);
  EXPECT_EQ(listed, std::vector<std::string>{"Endless"});

  const int handle = Dial.ConnHandle();
  // HangUp ends the link but ConnHandle keeps the old value. The next listing is empty, and a
  // second HangUp on that handle finds nothing.
  EXPECT_EQ(Dial.HangUp(), 0);
  EXPECT_EQ(Dial.ConnHandle(), handle);
  listed.clear();
  ASSERT_EQ(Dial.GetConnections(), 0);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(Dial.HangUp(), ERROR_INVALID_HANDLE) << "a second hang-up finds nothing";
}

TEST_F(DialerTest, HangUpConnWaitsUntilTheLinkIsGoneButNotForever) {
  // With a 50 ms limit, "Slow to drop" goes away in time, so HangUpConn returns 0 and the handle
  // is then invalid. "Stuck" never goes away, so the call gives up with ERROR_REQUEST_TIMEOUT and
  // the backend still reports the link.
  Dial.HangUpLimit = std::chrono::milliseconds(50);
  struct TCase {
    const char* Entry;
    int Result;
    int StatusAfter;
  };
  for (const TCase& c :
       {TCase{"Slow to drop", 0, ERROR_INVALID_HANDLE}, TCase{"Stuck", ERROR_REQUEST_TIMEOUT, 0}}) {
    SCOPED_TRACE(c.Entry);
    Notifications.clear();
    Dial.SetEntry(c.Entry);
    ASSERT_EQ(Dial.DialEntry(), 0);
    ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));
    EXPECT_EQ(Dial.HangUpConn(Dial.ConnHandle()), c.Result);
    TRasConnStatus status;
    EXPECT_EQ(Backend->GetConnectStatus(Dial.ConnHandle(), status), c.StatusAfter);
  }
}

TEST_F(DialerTest, HangUpConnFromAnotherThreadLeavesTheOwnersQueueAlone) {
  Dial.SetEntry("Slow to drop");
  ASSERT_EQ(Dial.DialEntry(), 0);
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));
  bool ranOnWorker = false;
  // This queued task is a marker. If the worker's wait pumped this dispatcher, the task would run
  // on the worker before join returns.
  Dispatcher.Post([&] { ranOnWorker = true; });
  int result = -1;
  std::thread worker([&] { result = Dial.HangUpConn(Dial.ConnHandle()); });
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ranOnWorker) << "the worker's wait must not run the main thread's tasks";
  Dispatcher.RunPending();
  EXPECT_TRUE(ranOnWorker);
}

TEST_F(DialerTest, TwoActiveConnectionsAreListedWithEnglishStatusTexts) {
  // Two dialers share one dispatcher and one backend. Only Dial's callback gathers the listing,
  // and that listing reports both links.
  TDialer second(Dispatcher, Backend);
  Dial.SetLanguage(TLanguage::Russian);
  Dial.SetEntry("Office");
  second.SetEntry("Endless");
  ASSERT_EQ(Dial.DialEntry(), 0);
  ASSERT_EQ(second.DialEntry(), 0);
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return Ended(); }));
  TRasConnStatus status;
  // Endless stops at state 2, so waiting for that state puts both links in their final shape
  // before they are listed.
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] {
    return Backend->GetConnectStatus(second.ConnHandle(), status) == 0 && status.State == 2;
  }));

  struct TListed {
    int Handle;
    int State;
    std::string Text, Entry, DeviceType, DeviceName;
  };
  std::vector<TListed> listed;
  Dial.OnActiveConnection = [&](TDialer&, int handle, const TRasConnStatus& s,
                                const std::string& text, const std::string& entry,
                                const std::string& type, const std::string& device) {
    listed.push_back({handle, s.State, text, entry, type, device});
  };
  ASSERT_EQ(Dial.GetConnections(), 0);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Handle, Dial.ConnHandle());
  EXPECT_EQ(listed[0].Entry, "Office");
  EXPECT_EQ(listed[0].State, RASCS_Connected);
  // Listing texts are English even though Dial's language is Russian.
  EXPECT_EQ(listed[0].Text, "Connected");
  EXPECT_EQ(listed[0].DeviceType, "modem");
  // The device name is the first name in the script's modems line.
  EXPECT_EQ(listed[0].DeviceName, "USB modem");
  EXPECT_EQ(listed[1].Handle, second.ConnHandle());
  EXPECT_EQ(listed[1].Entry, "Endless");
  EXPECT_EQ(listed[1].Text, "Connecting device");
}

TEST_F(DialerTest, SyncDialConnectsOrReportsTheFailureAndHangsUp) {
  // Long enough for a busy machine to play the finite scripts; only "Endless" meets it.
  Backend->SyncDialLimit = std::chrono::seconds(1);
  struct TCase {
    const char* Entry;
    int Result;
    int Connects;
    std::string FailureText;
  };
  // Each case gives what DialEntry returns, how many OnConnect calls follow, and the text
  // OnNotConnected receives. The one-second limit turns Endless into ERROR_REQUEST_TIMEOUT.
  const TCase cases[] = {
      {"Office", 0, 1, ""},
      {"Busy line", ERROR_LINE_BUSY, 0, "The line is busy."},
      {"No answer", ERROR_NO_ANSWER, 0, "There is no answer."},
      {"Endless", ERROR_REQUEST_TIMEOUT, 0, "The request has timed out."},
  };
  Dial.SetDialMode(dmSync);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    Connects = 0;
    std::vector<std::pair<int, std::string>> notConnected;
    Dial.OnNotConnected = [&](TDialer&, int code, const std::string& text) {
      notConnected.emplace_back(code, text);
    };
    Dial.SetEntry(c.Entry);
    EXPECT_EQ(Dial.DialEntry(), c.Result);
    EXPECT_EQ(Connects, c.Connects);
    TRasConnStatus status;
    // Success leaves the link connected with no OnNotConnected call. A failure is reported once
    // through OnNotConnected.
    if (c.Result == 0) {
      EXPECT_TRUE(notConnected.empty());
      EXPECT_EQ(Backend->GetConnectStatus(Dial.ConnHandle(), status), 0);
      EXPECT_EQ(status.State, RASCS_Connected);
    } else {
      ASSERT_EQ(notConnected.size(), 1u);
      EXPECT_EQ(notConnected[0], std::make_pair(c.Result, c.FailureText));
      EXPECT_EQ(Backend->GetConnectStatus(Dial.ConnHandle(), status), ERROR_INVALID_HANDLE)
          << "the half-open link is hung up";
    }
  }
  Dispatcher.RunPending();
  EXPECT_TRUE(Notifications.empty()) << "a synchronous dial sends no notifications";
}

TEST_F(DialerTest, NotificationsOutlivingTheDialerAreDropped) {
  int delivered = 0;
  int handle = 0;
  {
    TDialer shortLived(Dispatcher, Backend);
    shortLived.OnAsyncEvent = [&](TDialer&, int, int, const std::string&) { ++delivered; };
    shortLived.SetEntry("Endless");
    ASSERT_EQ(shortLived.DialEntry(), 0);
    handle = shortLived.ConnHandle();
  }
  // Nothing was pumped while the dialer lived: every notification reaches the
  // queue after it is gone.
  TRasConnStatus status;
  // Pumping here runs notifications that were queued for the destroyed dialer. RunPending then
  // drains the rest, and none of them may reach its handler.
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] {
    return Backend->GetConnectStatus(handle, status) == 0 && status.State == 2;
  }));
  Dispatcher.RunPending();
  EXPECT_EQ(delivered, 0);
}

TEST_F(DialerTest, GetEntriesListsThePhonebookInOrder) {
  std::vector<std::string> fired;
  Dial.OnEntryGet = [&](TDialer&, const std::string& name) { fired.push_back(name); };
  ASSERT_EQ(Dial.GetEntries(), 0);
  // Entries come back in alphabetical order, not in the script's order, which starts with Office.
  const std::vector<std::string> expected{"Busy line", "Endless",      "No answer",
                                          "Office",    "Slow to drop", "Stuck"};
  EXPECT_EQ(Dial.Entries(), expected);
  EXPECT_EQ(fired, expected);

  // A script with a modems line but no sections still succeeds, with no entries and no OnEntryGet
  // calls.
  TDialer empty(Dispatcher, SimBackend("modems = m\n"));
  empty.OnEntryGet = Dial.OnEntryGet;
  fired.clear();
  EXPECT_EQ(empty.GetEntries(), 0);
  EXPECT_TRUE(empty.Entries().empty());
  EXPECT_TRUE(fired.empty());
}

TEST_F(DialerTest, AdaptersComeFromTheBackendSorted) {
  // The script lists "USB modem, COM1 modem", and DUNA returns them sorted. An empty modems line
  // gives no adapters, and FindDialUpAdapters returns false.
  EXPECT_EQ(Dial.DUNA(), (std::vector<std::string>{"COM1 modem", "USB modem"}));
  TDialer noModem(Dispatcher, SimBackend("modems =\n[Office]\n"));
  EXPECT_TRUE(noModem.DUNA().empty());
  EXPECT_FALSE(noModem.FindDialUpAdapters());
}

TEST_F(DialerTest, CreateEntryGoesThroughTheDialog) {
  // Without NewEntryDialog there is no way to get an entry. A dialog that returns no answer counts
  // as cancelled, and it is offered the same devices that DUNA lists.
  EXPECT_EQ(Dial.CreateEntry(), ERROR_CALL_NOT_IMPLEMENTED);

  std::vector<std::string> offered;
  std::optional<TNewEntry> answer;
  Dial.NewEntryDialog = [&](const std::vector<std::string>& devices) {
    offered = devices;
    return answer;
  };
  EXPECT_EQ(Dial.CreateEntry(), ERROR_CANCELLED);
  EXPECT_EQ(offered, Dial.DUNA());

  answer = TNewEntry{"Depot", "5550000", "USB modem", 57600, "op", "pw"};
  EXPECT_EQ(Dial.CreateEntry(), 0);
  // The same answer again names an existing entry, so the second creation is refused.
  EXPECT_EQ(Dial.CreateEntry(), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(Dial.GetEntries(), 0);
  EXPECT_NE(std::find(Dial.Entries().begin(), Dial.Entries().end(), "Depot"), Dial.Entries().end());
}

TEST_F(DialerTest, EntryIsCutTo256Characters) {
  std::string longName;
  // "Я" takes two bytes in UTF-8, so 300 of them make 600 bytes. The expected 512-byte prefix
  // holds exactly 256 whole characters.
  for (int i = 0; i < 300; ++i) longName += "Я";
  Dial.SetEntry(longName);
  EXPECT_EQ(Dial.Entry(), longName.substr(0, 512));
  Dial.SetEntry("Office");
  EXPECT_EQ(Dial.Entry(), "Office");
}

TEST_F(DialerTest, InitialPropertyValues) {
  // A fresh dialer dials asynchronously in English and has no entries, handle, traffic counters or
  // addresses.
  EXPECT_EQ(Dial.DialMode(), dmAsync);
  EXPECT_EQ(Dial.Language(), TLanguage::English);
  EXPECT_TRUE(Dial.Entries().empty());
  EXPECT_EQ(Dial.ConnHandle(), 0);
  EXPECT_EQ(Dial.BytesXmit() + Dial.BytesRecv() + Dial.ConnectionSpeed(), 0u);
  EXPECT_TRUE(Dial.ServerIP().empty() && Dial.ClientIP().empty() && Dial.DUNA_Key().empty());
}

}  // namespace
