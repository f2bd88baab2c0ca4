#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "DialTestSupport.h"
#include "net/dialup/Dialer.h"
#include "net/dialup/PppdBackend.h"
#include "support/TempDir.h"

namespace {

// A terminal that stands in for the modem's serial device: pppd needs a device
// that exists before it reads the rest of an entry.
class TPseudoTerminal {
 public:
  TPseudoTerminal() : FMaster(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (FMaster >= 0 && ::grantpt(FMaster) == 0 && ::unlockpt(FMaster) == 0) {
      FDevice = ::ptsname(FMaster);
    }
  }
  ~TPseudoTerminal() {
    if (FMaster >= 0) ::close(FMaster);
  }
  const std::string& Device() const { return FDevice; }

 private:
  int FMaster;
  std::string FDevice;
};

// The real pppd on an entry written as the new-connection dialog writes it.
// Without a modem (or without PPP in the kernel) the dial cannot connect, but
// pppd must accept the entry's options: a rejected option is the fault this
// looks for. A dial that gets as far as talking to the device is hung up.
TEST(RealPppd, AcceptsTheEntriesWeWriteAndIsHungUpOrFailsCleanly) {
  TPppdBackend probe;
  if (probe.PppdPath().empty()) GTEST_SKIP() << "pppd is not installed";
  // For other users pppd refuses privileged options of an entry outside its
  // own folder, rightly.
  if (::geteuid() != 0) GTEST_SKIP() << "pppd takes the entry's options from root only";
  TPseudoTerminal modem;
  ASSERT_FALSE(modem.Device().empty());

  TTempDir peers;
  TPppdSettings settings;
  settings.PeersFolder = peers.Path();
  auto backend = std::make_shared<TPppdBackend>(settings);
  TNewEntry entry;
  entry.Name = "Office";
  entry.PhoneNumber = "5551234";
  entry.Device = modem.Device();
  entry.User = "station";
  entry.Password = "secret word";
  ASSERT_EQ(backend->CreatePhonebookEntry(entry), 0);

  TTestDispatcher dispatcher;
  TDialer dial(dispatcher, backend);
  int state = -1;
  int error = 0;
  dial.OnAsyncEvent = [&](TDialer&, int s, int e, const std::string&) {
    state = s;
    if (e != 0) error = e;
  };
  dial.SetEntry("Office");
  ASSERT_EQ(dial.DialEntry(), 0);
  ASSERT_TRUE(PumpUntil(dispatcher, [&] { return error != 0 || state >= RASCS_PortOpened; }))
      << "pppd neither failed nor began to dial";
  EXPECT_NE(error, ERROR_CANNOT_LOAD_PHONEBOOK) << "pppd refused the options of the entry";

  EXPECT_EQ(dial.HangUp(), 0);
  TRasConnStatus status;
  EXPECT_EQ(backend->GetConnectStatus(dial.ConnHandle(), status), ERROR_INVALID_HANDLE)
      << "pppd is still running";
}

}  // namespace
