// The link's life: connecting by activation or by starting the program, calls
// while not connected, a server that dies, a slow server, the refresh signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/AutoVak.h"
#include "data/VakInterface.h"
#include "support/PrivateBus.h"
#include "support/TestDispatcher.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

namespace {
// The message RequestData raises when the link is down and connecting again fails.
const char* NotConnectedText =
    "DefaultInterface is NULL. Component is not connected to Server. You must call 'Connect' or "
    "'ConnectTo' before this operation";
const char* Probe = "GetRepData 1 4 2 0";
const char* ProbeReply = "21,80";

// True once the process is gone or only a zombie is left of it.
bool ProcessEnded(pid_t pid) {
  // The stat line begins with the pid, the name in parentheses and the state letter; a file that
  // cannot be read means the process is gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z";
}

std::vector<std::string> SimFlags(std::vector<std::string> more = {}) {
  // The separator flag goes first, so flags a test adds come after it.
  more.insert(more.begin(), {"--decimal-separator", ","});
  return more;
}
}  // namespace

TEST(AutoVakConnect, ActivatesTheServerAndAttachesToTheRunningOneAfterwards) {
  // VakSim lets the private bus activate the simulator; before Connect nothing owns the server's
  // name, so the owner pid is 0.
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags()));
  TTestDispatcher dispatcher;
  TAutoVak first(dispatcher);
  EXPECT_FALSE(first.Connected());
  EXPECT_EQ(bus.OwnerPid(Vak::BusName), 0);
  first.Connect();
  EXPECT_TRUE(first.Connected());
  const pid_t server = bus.OwnerPid(Vak::BusName);
  EXPECT_GT(server, 0);

  // A second link finds the server already running and must reach the same process.
  TAutoVak second(dispatcher);
  second.Connect();
  EXPECT_EQ(second.RequestData(Probe), ProbeReply);
  EXPECT_EQ(bus.OwnerPid(Vak::BusName), server) << "the running server is reused";

  // Disconnecting twice is allowed, and the server and the first link keep working.
  second.Disconnect();
  second.Disconnect();
  EXPECT_FALSE(second.Connected());
  EXPECT_EQ(bus.OwnerPid(Vak::BusName), server) << "disconnecting leaves the server running";
  EXPECT_EQ(first.RequestData(Probe), ProbeReply);
}

TEST(AutoVakConnect, StartsTheServerProgramWhenTheBusCannotActivateIt) {
  // Without activation, Connect must start VAK_SIM_BINARY itself, and that server ends when the
  // bus stops; WaitUntil polls until ProcessEnded holds.
  TPrivateBus bus;  // no .service file
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  vak.SetServerProgram(VAK_SIM_BINARY);
  vak.Connect();
  const pid_t server = bus.OwnerPid(Vak::BusName);
  EXPECT_GT(server, 0);
  EXPECT_FALSE(vak.RequestData(Probe).empty());
  vak.Disconnect();
  bus.Stop();
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(server); })) << "the server ends with its bus";
}

TEST(AutoVakConnect, WithoutAnyServerConnectRaisesAndRequestDataRaisesNotConnected) {
  TPrivateBus bus;
  TTestDispatcher dispatcher;
  // An empty program name and a path that does not exist fail alike, with the bus's ServiceUnknown
  // error.
  for (const std::string program : {"", "/nonexistent/vak-sim"}) {
    TAutoVak vak(dispatcher);
    vak.SetServerProgram(program);
    try {
      vak.Connect();
      ADD_FAILURE() << "Connect succeeded with program \"" << program << "\"";
    } catch (const EAutoVakError& error) {
      EXPECT_EQ(error.Name(), "org.freedesktop.DBus.Error.ServiceUnknown");
    }
    EXPECT_FALSE(vak.Connected());

    // A request while not connected tries to connect first; the failure of
    // that attempt travels nested inside the not-connected error.
    try {
      vak.RequestData(Probe);
      ADD_FAILURE() << "RequestData succeeded";
    } catch (const EAutoVakError& error) {
      EXPECT_STREQ(error.what(), NotConnectedText);
      try {
        std::rethrow_if_nested(error);
        ADD_FAILURE() << "no cause nested";
      } catch (const EAutoVakError& cause) {
        EXPECT_EQ(cause.Name(), "org.freedesktop.DBus.Error.ServiceUnknown");
      }
    }
    EXPECT_FALSE(vak.Connected());
  }
}

// There is no Connect call, so the request has to connect on its own.
TEST(AutoVakConnect, RequestWhileNotConnectedConnectsFirst) {
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags()));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  EXPECT_EQ(vak.RequestData(Probe), ProbeReply);
  EXPECT_TRUE(vak.Connected());
}

TEST(AutoVakFailure, ServerKilledBetweenRequestsFailsOnceThenANewServerIsReached) {
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags()));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  EXPECT_EQ(vak.RequestData(Probe), ProbeReply);
  const pid_t first = bus.OwnerPid(Vak::BusName);
  ASSERT_GT(first, 0);
  // After SIGKILL, WaitForOwner with false waits until the name has no owner, so the next request
  // meets a dead server.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(bus.WaitForOwner(Vak::BusName, false));

  try {
    vak.RequestData(Probe);
    ADD_FAILURE() << "a request to a dead server succeeded";
  } catch (const EAutoVakError& error) {
    // rfind from position 0 checks that the message starts with the prefix.
    EXPECT_EQ(std::string(error.what()).rfind("The data server has stopped: ", 0), 0u)
        << error.what();
  }
  EXPECT_FALSE(vak.Connected());

  // The following request connects again, which activates a new server with another pid.
  EXPECT_EQ(vak.RequestData(Probe), ProbeReply);
  const pid_t second = bus.OwnerPid(Vak::BusName);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
}

TEST(AutoVakFailure, BusThatGoesAwayFailsTheRequestWithoutHarm) {
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags()));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  vak.Connect();
  const pid_t server = bus.OwnerPid(Vak::BusName);
  // Stopping the bus under a connected link makes the request throw and drops the link; the server
  // ends with the bus.
  bus.Stop();
  EXPECT_THROW(vak.RequestData(Probe), EAutoVakError);
  EXPECT_FALSE(vak.Connected());
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(server); })) << "the server ends with its bus";
}

TEST(AutoVakFailure, SlowServerIsCutOffAtTheCallTimeOutAndTheLinkStays) {
  // The simulator waits 600 ms before each reply, so a 100 ms call timeout cuts the call off while
  // the link is kept; with the default timeout back, the delayed reply arrives.
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags({"--delay-ms", "600"})));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  EXPECT_EQ(vak.CallTimeout(), TAutoVak::DefaultCallTimeout);
  vak.Connect();
  vak.SetCallTimeout(100ms);
  try {
    vak.RequestData(Probe);
    ADD_FAILURE() << "a reply came before the server's delay";
  } catch (const EAutoVakError& error) {
    EXPECT_STREQ(error.what(), "The data server did not answer within 100 ms");
  }
  EXPECT_TRUE(vak.Connected()) << "a slow server is still the same server";
  vak.SetCallTimeout(TAutoVak::DefaultCallTimeout);
  EXPECT_EQ(vak.RequestData(Probe), ProbeReply);
}

TEST(AutoVakRefresh, SignalReachesTheHandlerOnTheDispatcherThreadOnlyWhileConnected) {
  // The simulator sends the refresh signal every 20 ms. The handler gets the link and index 0 and
  // runs on the thread that calls Pump, here the test's own, which pumps at most 1000 times
  // waiting for the first call.
  TPrivateBus bus(TPrivateBus::VakSim(SimFlags({"--refresh-ms", "20"})));
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  int calls = 0;
  std::thread::id caller;
  vak.OnRefreshData = [&](TAutoVak& sender, int ind) {
    EXPECT_EQ(&sender, &vak);
    EXPECT_EQ(ind, 0);
    caller = std::this_thread::get_id();
    ++calls;
  };
  vak.Connect();
  for (int k = 0; k < 1000 && calls == 0; ++k) dispatcher.Pump();
  ASSERT_GT(calls, 0);
  EXPECT_EQ(caller, std::this_thread::get_id());

  // Signals that arrived but were not yet delivered are dropped by Disconnect.
  std::this_thread::sleep_for(200ms);
  vak.Disconnect();
  const int before = calls;
  // RunPending would deliver anything still queued, so an unchanged count shows that the signals
  // arriving during the 200 ms sleep were not delivered.
  dispatcher.RunPending();
  EXPECT_EQ(calls, before);
}
