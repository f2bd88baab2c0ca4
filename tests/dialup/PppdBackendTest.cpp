/*
 * Runs TPppdBackend against kFakePppd, which prints pppd-style lines and exits as each entry's
 * case says. The states, errors and handles the backend derives from that output are checked
 * through TDialer. Every root the backend reads is a temporary folder: peers, program, proc, dev
 * and tty class. Device discovery therefore sees only ttyUSB0, and the process scan sees only the
 * pids a test plants.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "DialTestSupport.h"
#include "net/dialup/Dialer.h"
#include "net/dialup/PppdBackend.h"
#include "support/InheritedSignals.h"
#include "support/TempDir.h"

namespace {

// Stands in for pppd: prints what a real one prints for the entry it is
// called with, records its arguments, and ends as that entry's line would.
const char* const kFakePppd = R"SH(#!/bin/sh
dir=$(dirname "$0")
echo "$@" > "$dir/args"
# Read by the shell itself: a child would see the shell's mask while it forks.
while IFS= read -r line; do echo "$line"; done < /proc/$$/status > "$dir/signals"
case "$(basename "$2")" in
  Office)
    echo "send (ATZ^M)"; echo "send (ATDT5551234^M)"; echo "Serial connection established."
    echo "Connect: ppp0 <--> /dev/ttyUSB0"; echo "local  IP address 10.1.0.2"
    echo "remote IP address 10.1.0.1"
    trap 'echo "Terminating on signal 15"; exit 5' TERM
    while :; do sleep 0.01; done ;;
  Busy)
    echo "send (ATDT5551234^M)" >&2; echo "chat-exit 4" >&2; echo "Connect script failed"; exit 8 ;;
  Locked)
    echo "Device /dev/ttyS0 is locked by pid 1"; exit 6 ;;
esac
)SH";

class PppdBackendTest : public ::testing::Test {
 protected:
  PppdBackendTest() {
    Bin.Write("pppd", kFakePppd);
    ::chmod(Bin.File("pppd").c_str(), 0755);
    // Every entry file names /dev/ttyUSB0. The fake's case on the entry name, not the file,
    // decides how the dial ends.
    for (const char* entry : {"Office", "Busy", "Locked"}) Peers.Write(entry, "/dev/ttyUSB0\n");
    std::filesystem::create_directories(Proc.Path());
    TPppdSettings settings;
    settings.PeersFolder = Peers.Path();
    settings.PppdPath = Bin.File("pppd");
    settings.ProcRoot = Proc.Path();
    settings.DevRoot = Dev.Path();
    settings.TtyClassRoot = Dev.Path();
    Dev.Write("ttyUSB0", "");
    Backend = std::make_shared<TPppdBackend>(settings);
  }

  TTempDir Bin, Peers, Proc, Dev;
  TTestDispatcher Dispatcher;
  std::shared_ptr<TPppdBackend> Backend;
};

TEST_F(PppdBackendTest, DialFollowsPppdUntilConnectedAndHangsUp) {
  TDialer dial(Dispatcher, Backend);
  EXPECT_EQ(dial.DUNA(), std::vector<std::string>{"/dev/ttyUSB0"});
  std::vector<int> states;
  dial.OnAsyncEvent = [&](TDialer&, int state, int error, const std::string&) {
    states.push_back(error == 0 ? state : -error);
  };
  dial.SetEntry("Office");
  ASSERT_EQ(dial.DialEntry(), 0);
  // The first value is reported before any output. The rest follow the fake's six Office lines in
  // order, and the last of them, the remote address, means connected.
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return !states.empty() && states.back() == 8192; }));
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 18, 8192}));
  // The test's peers folder is not pppd's own, so the entry goes by its file.
  EXPECT_EQ(Bin.Read("args"), "file " + Peers.File("Office") + " nodetach logfd 1\n");

  std::vector<std::string> listed;
  // The one listed link is this dialer's own handle, with the entry name, the device path and the
  // English connected text.
  dial.OnActiveConnection = [&](TDialer&, int handle, const TRasConnStatus& status,
                                const std::string& text, const std::string& entry,
                                const std::string&, const std::string& device) {
    EXPECT_EQ(handle, dial.ConnHandle());
    EXPECT_EQ(status.State, RASCS_Connected);
    listed.push_back(entry + " " + device + " " + text);
  };
  ASSERT_EQ(dial.GetConnections(), 0);
  EXPECT_EQ(listed, std::vector<std::string>{"Office /dev/ttyUSB0 Connected"});

  // HangUp ends the fake, which traps TERM. Afterwards the handle is unknown and the listing is
  // empty.
  EXPECT_EQ(dial.HangUp(), 0);
  TRasConnStatus status;
  EXPECT_EQ(Backend->GetConnectStatus(dial.ConnHandle(), status), ERROR_INVALID_HANDLE);
  listed.clear();
  ASSERT_EQ(dial.GetConnections(), 0);
  EXPECT_TRUE(listed.empty());
}

TEST_F(PppdBackendTest, FailuresCarryTheErrorOfTheLineOrOfTheExitCode) {
  const struct {
    const char* Entry;
    int Error;
  } cases[] = {{"Busy", ERROR_LINE_BUSY}, {"Locked", ERROR_PORT_ALREADY_OPEN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    TDialer dial(Dispatcher, Backend);
    std::vector<std::pair<int, int>> events;
    dial.OnAsyncEvent = [&](TDialer&, int state, int error, const std::string&) {
      events.emplace_back(state, error);
    };
    dial.SetEntry(c.Entry);
    ASSERT_EQ(dial.DialEntry(), 0);
    ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return !events.empty() && events.back().second; }));
    EXPECT_EQ(events.back().second, c.Error);
    TRasConnStatus status;
    // The failed link keeps its error readable until the dialer hangs it up.
    EXPECT_EQ(Backend->GetConnectStatus(dial.ConnHandle(), status), 0);
    EXPECT_EQ(status.Error, c.Error);
    EXPECT_EQ(dial.HangUp(), 0);
    EXPECT_EQ(Backend->GetConnectStatus(dial.ConnHandle(), status), ERROR_INVALID_HANDLE);
  }
}

TEST_F(PppdBackendTest, SyncDialAndUnknownEntries) {
  TDialer dial(Dispatcher, Backend);
  dial.SetDialMode(dmSync);
  dial.SetEntry("Office");
  EXPECT_EQ(dial.DialEntry(), 0);
  dial.SetEntry("Busy");
  EXPECT_EQ(dial.DialEntry(), ERROR_LINE_BUSY);
  // "../Office" would name a file outside the peers folder, so it is treated like an entry that
  // does not exist.
  for (const char* entry : {"Nowhere", "../Office"}) {
    dial.SetEntry(entry);
    EXPECT_EQ(dial.DialEntry(), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) << entry;
  }
  EXPECT_EQ(dial.HangUpConn(0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(dial.HangUpConn(-1), ERROR_INVALID_HANDLE);
}

TEST_F(PppdBackendTest, ForeignPppdLinksAreListed) {
  std::filesystem::create_directories(Proc.File("4242"));
  // A pppd found only under the proc root is listed with its pid as the handle and the device from
  // its entry file, and it reports connected.
  Proc.Write("4242/cmdline", std::string("/usr/sbin/pppd\0call\0Office\0", 28));
  std::vector<TRasConn> connections;
  ASSERT_EQ(Backend->EnumConnections(connections), 0);
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].Handle, 4242);
  EXPECT_EQ(connections[0].EntryName, "Office");
  EXPECT_EQ(connections[0].DeviceName, "/dev/ttyUSB0");
  TRasConnStatus status;
  EXPECT_EQ(Backend->GetConnectStatus(4242, status), 0);
  EXPECT_EQ(status.State, RASCS_Connected);
}

// With no pppd program there are no adapters, and Dial fails with ERROR_DEVICE_DOES_NOT_EXIST,
// leaving the handle at 0. The entry's parameters still load.
TEST(PppdBackend, NoPppdMeansNoModemAndNoDial) {
  TTempDir dir;
  dir.Write("peers/Office", "/dev/ttyUSB0\n");
  dir.Write("dev/ttyUSB0", "");
  TPppdSettings settings;
  settings.PeersFolder = dir.File("peers");
  settings.PppdPath = dir.File("no-pppd");
  settings.DevRoot = dir.File("dev");
  TPppdBackend backend(settings);
  EXPECT_TRUE(backend.DialUpAdapters().empty());
  TDialParams params{"Office", "", ""};
  EXPECT_EQ(backend.GetEntryDialParams(params), 0);
  int handle = 0;
  EXPECT_EQ(backend.Dial(
                params, [](int, int) {}, handle),
            ERROR_DEVICE_DOES_NOT_EXIST);
  EXPECT_EQ(handle, 0);
}

}  // namespace

// pppd, started by a thread that blocks the stop signals in a program that
// ignores SIGPIPE, must still hang up on SIGTERM and die of a broken pipe.
TEST_F(PppdBackendTest, PppdStartsWithTheStopSignalsOpenAndSigpipeAtItsDefault) {
  TDialer dial(Dispatcher, Backend);
  std::vector<int> states;
  dial.OnAsyncEvent = [&](TDialer&, int state, int error, const std::string&) {
    states.push_back(error == 0 ? state : -error);
  };
  dial.SetEntry("Office");
  {
    // DialEntry runs while TInheritedSignals is in scope, so pppd starts under the signal state
    // set up there. The fake records its own /proc status as soon as it runs.
    TInheritedSignals inherited;
    ASSERT_EQ(dial.DialEntry(), 0);
  }
  ASSERT_TRUE(PumpUntil(Dispatcher, [&] { return !states.empty() && states.back() == 8192; }));
  const std::string signals = Bin.Read("signals");
  // SigBlk must be empty, and SIGPIPE's bit must be clear in SigIgn.
  EXPECT_EQ(TInheritedSignals::Mask(signals, "SigBlk"), 0u) << signals;
  EXPECT_EQ(TInheritedSignals::Mask(signals, "SigIgn") & TInheritedSignals::Bit(SIGPIPE), 0u)
      << signals;
  dial.HangUp();
}
