/*
 * Tests the filesystem helpers the pppd backend reads. These are a peers folder of entry files
 * with their chat scripts, a scan for serial devices that can carry a modem, and a scan of running
 * pppd processes. Each test builds its layout in a temporary directory and passes that path as the
 * root, so the filtering rules show in which planted files come back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "net/dialup/PeersFolder.h"
#include "net/dialup/PppdProcessScan.h"
#include "net/dialup/SerialModems.h"
#include "support/TempDir.h"

namespace {

TEST(PeersFolder, ListsThePeersFilesAndReadsTheirOptions) {
  TTempDir dir;
  // User comes from the quoted user option, with the trailing comment dropped. Device comes from
  // the /dev path on the first option line. Plant's bare "ttyS0" gives no device.
  dir.Write("Office", "# the office\n/dev/ttyUSB0 115200\nuser \"station7\" # who\nnoauth\n");
  dir.Write("Plant", "ttyS0\n");
  dir.Write(".hidden", "");
  dir.Write("Office~", "");
  std::filesystem::create_directory(dir.File("chat"));
  const TPeersFolder peers(dir.Path());

  // The vector is seeded with "stale" to show that List replaces its contents. Hidden files, names
  // ending in "~" and directories are left out.
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(peers.List(names));
  EXPECT_EQ(names, (std::vector<std::string>{"Office", "Plant"}));
  EXPECT_EQ(peers.User("Office"), "station7");
  EXPECT_EQ(peers.Device("Office"), "/dev/ttyUSB0");
  EXPECT_EQ(peers.User("Plant"), "");
  EXPECT_EQ(peers.Device("Plant"), "");
  EXPECT_TRUE(peers.Exists("Office"));
  // Exists rejects missing names, directories, paths that climb out of the folder, hidden names
  // and the empty name.
  for (const char* name : {"Nowhere", "chat", "../Office", ".hidden", ""}) {
    EXPECT_FALSE(peers.Exists(name)) << name;
  }

  // A missing folder makes List return false and leaves the vector empty.
  EXPECT_FALSE(TPeersFolder(dir.File("missing")).List(names));
  EXPECT_TRUE(names.empty());
}

TEST(PeersFolder, WritesAnEntryAndItsChatScript) {
  TTempDir dir;
  const TPeersFolder peers(dir.File("peers"));
  // Writing keeps only the digits of the number, so "8 (800) 555-12-34" becomes ATDT88005551234 in
  // the chat script. "ttyUSB0" is written as /dev/ttyUSB0.
  const TNewEntry entry{"Узел связи", "8 (800) 555-12-34", "ttyUSB0", 57600, "op", "s3cret"};
  ASSERT_EQ(peers.Write(entry), 0);

  const std::string chatPath = dir.File("peers/chat/Узел связи");
  const std::string text = dir.Read("peers/Узел связи");
  for (const char* line : {"\n/dev/ttyUSB0\n", "\n57600\n", "\nuser \"op\"\n",
                           "\npassword \"s3cret\"\n", "\nnoauth\n", "\nlock\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // The connect option runs chat on the entry's own script under peers/chat, with the script path
  // in single quotes.
  EXPECT_NE(text.find("connect \"/usr/sbin/chat -s -v -f '" + chatPath + "'"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("peers/Узел связи").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the password must not be readable by others";

  EXPECT_NE(dir.Read("peers/chat/Узел связи").find("OK ATDT88005551234\n"), std::string::npos);
  EXPECT_EQ(peers.User("Узел связи"), "op");
  EXPECT_EQ(peers.Device("Узел связи"), "/dev/ttyUSB0");
  std::vector<std::string> names;
  ASSERT_TRUE(peers.List(names));
  EXPECT_EQ(names, std::vector<std::string>{"Узел связи"});

  // Writing the same name again is refused, and the existing file keeps its text.
  EXPECT_EQ(peers.Write(entry), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(dir.Read("peers/Узел связи"), text);
}

TEST(PeersFolder, RefusesFieldsThatCannotBeWrittenSafely) {
  const TNewEntry good{"Office", "5551234", "/dev/ttyS0", 115200, "op", "pw"};
  const struct {
    const char* Why;
    TNewEntry Entry;
  } cases[] = {
      {"empty name", {"", "5551234", "ttyS0", 115200, "", ""}},
      {"name with a slash", {"a/b", "5551234", "ttyS0", 115200, "", ""}},
      {"hidden name", {".Office", "5551234", "ttyS0", 115200, "", ""}},
      {"name with a quote", {"Off'ice", "5551234", "ttyS0", 115200, "", ""}},
      {"name with a newline", {"Office\nlock", "5551234", "ttyS0", 115200, "", ""}},
      {"no number", {"Office", " - ", "ttyS0", 115200, "", ""}},
      {"letters in the number", {"Office", "555abc", "ttyS0", 115200, "", ""}},
      {"device outside /dev", {"Office", "5551234", "/dev/../etc/x", 115200, "", ""}},
      {"device with a blank", {"Office", "5551234", "tty S0", 115200, "", ""}},
      {"zero speed", {"Office", "5551234", "ttyS0", 0, "", ""}},
      {"quote in the user", {"Office", "5551234", "ttyS0", 115200, "a\"b", ""}},
      {"option in the password", {"Office", "5551234", "ttyS0", 115200, "op", "x\nrecord /tmp/y"}},
      {"shell in the password", {"Office", "5551234", "ttyS0", 115200, "op", "$(reboot)"}},
  };
  // Each bad entry gets its own empty folder, and that folder must still be empty afterwards, so a
  // refused write creates nothing, not even the chat folder.
  for (const auto& c : cases) {
    TTempDir dir;
    EXPECT_EQ(TPeersFolder(dir.Path()).Write(c.Entry), ERROR_INVALID_PARAMETER) << c.Why;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.Why;
  }
  TTempDir dir;
  EXPECT_EQ(TPeersFolder(dir.Path()).Write(good), 0);
}

TEST(SerialModems, OnlyUsbModemsAndRealUarts) {
  TTempDir dev;
  TTempDir ttyClass;
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyACM0", "tty0", "null"}) {
    dev.Write(name, "");
  }
  std::filesystem::create_directories(ttyClass.File("ttyS0"));
  std::filesystem::create_directories(ttyClass.File("ttyS1"));
  ttyClass.Write("ttyS0/type", "4\n");
  ttyClass.Write("ttyS1/type", "0\n");  // ttyS2 has no class folder at all
  // USB and ACM devices are kept. ttyS0, whose class type is 4, stays, while ttyS1 with type 0 and
  // ttyS2 with no class folder are dropped, as are tty0 and null. Results are sorted and named
  // under /dev.
  EXPECT_EQ(FindSerialModems(dev.Path(), ttyClass.Path()),
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
  EXPECT_TRUE(FindSerialModems(dev.File("none/"), ttyClass.Path()).empty());
}

TEST(PppdProcessScan, FindsRunningPppdCalls) {
  TTempDir proc;
  const auto process = [&](const char* pid, const std::string& commandLine) {
    std::filesystem::create_directories(proc.File(pid));
    proc.Write(std::string(pid) + "/cmdline", commandLine);
  };
  // Arguments in cmdline are NUL-separated, so the length must be given. "/usr/sbin/pppd", "call",
  // "Office" and "nodetach" with their terminators come to 15+5+7+9 = 36 bytes.
  process("812", std::string("/usr/sbin/pppd\0call\0Office\0nodetach\0", 36));
  process("90", std::string("pppd\0debug\0call\0Plant\0", 22));
  process("91", std::string("pppd\0/dev/ttyS0\0", 16));          // not a call
  process("92", std::string("bash\0-c\0pppd call X\0", 20));     // not pppd
  process("93", std::string("pppd\0call\0", 10));                // call without a name
  process("self", std::string("pppd\0call\0Self\0", 15));        // not a pid
  process("12345678901", std::string("pppd\0call\0Big\0", 14));  // not a pid either
  // Only folders named by a pid that fits an int, whose command is pppd followed by "call" and a
  // name, are counted. The call may come after other options, as with pid 90's debug.
  const std::vector<TPppdCall> calls = FindPppdCalls(proc.Path());
  ASSERT_EQ(calls.size(), 2u);
  // Results are in numeric pid order, so 90 comes before 812; plain string order would reverse
  // them.
  EXPECT_EQ(calls[0].Pid, 90);
  EXPECT_EQ(calls[0].Entry, "Plant");
  EXPECT_EQ(calls[1].Pid, 812);
  EXPECT_EQ(calls[1].Entry, "Office");
  EXPECT_TRUE(FindPppdCalls(proc.File("missing")).empty());
}

}  // namespace
