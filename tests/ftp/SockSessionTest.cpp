// The socket session: error texts, host lookup rules, connect failures, cancel.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "net/ftp/FTPClient.h"
#include "net/ftp/FTPText.h"
#include "platform/Cp1251.h"
#include "support/ScriptedFtpServer.h"

namespace {

// Each POSIX errno is first mapped by SockErrorNumber to a session number, and SockErrorText then
// gives that number, a colon and its text. EIO maps to 20005, which has no text of its own, so
// like 12345 it reads as "Unknown Error No." with the number.
TEST(SockErrorTextTest, PosixErrorsShowTheStationsNumbersAndTexts) {
  struct TCase {
    int Posix;
    std::string Text;
  };
  for (const auto& [posix, text] :
       {TCase{ECONNREFUSED, "10061:Connection refused"},
        TCase{ECONNRESET, "10054:Connection reset by peer"},
        TCase{EPIPE, "10058:Can't send after socket shutdown"},
        TCase{ETIMEDOUT, "10060:Connection timed out"},
        TCase{EHOSTUNREACH, "10065:No route to Host"}, TCase{EIO, "Unknown Error No. 20005"}}) {
    EXPECT_EQ(SockErrorText(SockErrorNumber(posix)), text);
  }
  EXPECT_EQ(SockErrorText(12345), "Unknown Error No. 12345");
  // A number passed straight to SockErrorText, without going through SockErrorNumber, also gets
  // its text.
  EXPECT_EQ(SockErrorText(11001), "11001:Host not found");
  // Zero means no error, so the text is empty rather than "Unknown Error No. 0".
  EXPECT_EQ(SockErrorText(0), "");
}

// CheckSocketError decides by errno. With EAGAIN, the would-block result is no error and the text
// is cleared. With ECONNRESET, the same result is an error: OnError sees its number and text
// before ESockError is thrown, and LastError keeps the number.
TEST(SockErrorTextTest, WouldBlockPassesAndARealErrorRaisesAfterOnError) {
  TSockSession session;
  std::vector<std::uint16_t> reported;
  session.OnError = [&](TSockSession*, std::uint16_t number, const std::string& text) {
    reported.push_back(number);
    EXPECT_EQ(text, "10054:Connection reset by peer");
  };
  // Starting non-empty lets the check below prove that CheckSocketError cleared it.
  std::string text = "stale";
  errno = EAGAIN;
  session.CheckSocketError(kErrWouldBlock, text);
  EXPECT_EQ(text, "");
  errno = ECONNRESET;
  // The first argument is still kErrWouldBlock; only errno changed, and that alone turns it into a
  // raised error.
  EXPECT_THROW(session.CheckSocketError(kErrWouldBlock, text), ESockError);
  EXPECT_EQ(reported, std::vector<std::uint16_t>{10054});
  EXPECT_EQ(session.LastError(), 10054);
}

// Lookups is how often the Resolver must be called, 0 for hosts that parse as numeric addresses.
// Connects says whether Connect must succeed.
struct TLookupCase {
  const char* Name;
  const char* Host;
  int Lookups;
  bool Connects;
};

// An address of 0 is no address, whether typed or looked up: 0.0.0.0 would reach
// this machine's own server. A host that names none is told once, then fails.
TEST(HostLookupTest, AHostWithoutAnAddressIsToldOnceAndFails) {
  // The three zero addresses are numeric, so they never reach the Resolver. They still fail like
  // zero.station, whose lookup yields 0.0.0.0. bad.station's empty lookup fails with the same
  // message.
  for (const auto& c :
       {TLookupCase{"found", "good.station", 1, true},
        TLookupCase{"not found", "bad.station", 1, false},
        TLookupCase{"dotted zero", "0.0.0.0", 0, false}, TLookupCase{"IPv6 zero", "::", 0, false},
        TLookupCase{"IPv6 zero in brackets", "[::]:21", 0, false},
        TLookupCase{"looked up zero", "zero.station", 1, false}}) {
    SCOPED_TRACE(c.Name);
    TScriptedFtpServer server;
    TSockSession session;
    int lookups = 0;
    // Counting calls lets each case prove whether the lookup was skipped. good.station resolves to
    // loopback, where the scripted server listens.
    session.Resolver = [&](const std::string& name) -> std::optional<TSocketAddress> {
      ++lookups;
      if (name == "good.station") return TSocketAddress::Parse("127.0.0.1");
      if (name == "zero.station") return TSocketAddress::Parse("0.0.0.0");
      return std::nullopt;
    };
    session.Host = c.Host;
    session.Port = server.Port();
    int told = 0;
    // Each failing case must call OnInvalidHost exactly once, and the found host must never call
    // it.
    session.OnInvalidHost = [&told] { ++told; };
    if (c.Connects) {
      session.Connect();
      EXPECT_TRUE(session.Connected());
    } else {
      try {
        session.Connect();
        ADD_FAILURE() << "connected";
      } catch (const ESockError& error) {
        EXPECT_STREQ(error.what(), "Null Remote Address");
      }
    }
    EXPECT_EQ(lookups, c.Lookups);
    EXPECT_EQ(told, c.Connects ? 0 : 1);
  }
}

// The Resolver here would return nothing and so fail the connect, so success shows that a dotted
// address with its port after the colon bypasses it.
TEST(HostLookupTest, DottedAddressSkipsTheLookup) {
  TScriptedFtpServer server;
  TSockSession session;
  bool looked = false;
  session.Resolver = [&looked](const std::string&) -> std::optional<TSocketAddress> {
    looked = true;
    return std::nullopt;
  };
  // The port comes from the host text; session.Port is never set in this test.
  session.Host = "127.0.0.1:" + std::to_string(server.Port());
  session.Connect();
  EXPECT_TRUE(session.Connected());
  EXPECT_FALSE(looked);
  // A second Connect on a connected session throws instead of reconnecting.
  EXPECT_THROW(session.Connect(), ESockError);  // already connected
}

// The Resolver blocks until released, so only the 100 ms TimeOut ends Connect. OnConnectionFailed
// must stay silent, because no connection was ever tried.
TEST(HostLookupTest, LookupThatNeverAnswersTimesOutWithoutConnectionFailed) {
  // Connect returns while the Resolver still waits, so the Resolver runs on another thread. It
  // holds its own copy of the shared_future, and the shared_ptr keeps the promise alive for the
  // release at the end.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  TSockSession session;
  session.Resolver = [released](const std::string&) -> std::optional<TSocketAddress> {
    released.wait();
    return std::nullopt;
  };
  session.Host = "slow.station";
  session.Port = 21;
  session.TimeOut = 100;
  bool failed = false;
  session.OnConnectionFailed = [&failed](TSockSession*) { failed = true; };
  try {
    session.Connect();
    ADD_FAILURE() << "connected";
  } catch (const ESockError& error) {
    EXPECT_STREQ(error.what(), "Host Lookup Timed Out");
  }
  EXPECT_FALSE(failed);
  // Releasing the promise lets the waiting Resolver return and its thread finish.
  release->set_value();
}

TEST(ConnectTest, RefusedConnectFailsAndTheSessionCanConnectAgain) {
  // Opening a scripted server and destroying it at the end of the block gives a port number with
  // nothing listening on it.
  int freePort = 0;
  {
    TScriptedFtpServer probe;
    freePort = probe.Port();
  }
  TSockSession session;
  session.Host = "127.0.0.1";
  session.Port = freePort;
  session.TimeOut = 5000;
  int failed = 0;
  session.OnConnectionFailed = [&failed](TSockSession*) { ++failed; };
  try {
    session.Connect();
    ADD_FAILURE() << "connected to a closed port";
  } catch (const ESockError& error) {
    EXPECT_STREQ(error.what(), "Connection Failed");
  }
  EXPECT_EQ(failed, 1);
  // 10061 is the refused-connection number from the first test, kept after the failure.
  EXPECT_EQ(session.LastError(), 10061);

  // The same session connects once it is given a port with a listener, so a refused connect leaves
  // it reusable.
  TScriptedFtpServer server;
  session.Port = server.Port();
  session.Connect();
  EXPECT_TRUE(session.Connected());
}

// The client set to log in to the scripted server as "zelvar".
void LogInTo(TFTPClient& client, const TScriptedFtpServer& server) {
  // This only fills in host, port and credentials; callers call Connect themselves.
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.UserID = "zelvar";
  client.Password = "secret";
}

// With TimeOut 0, a server that stops answering after USER leaves Connect waiting forever. The
// thread waits until the server has seen a command, then cancels every 5 ms until the main thread
// sets done.
TEST(CancelTest, WithoutTimeOutAHungReplyEndsOnlyByCancel) {
  TScriptedFtpServer server({FtpScript::SilentAfter("USER")});
  TFTPClient client;
  LogInTo(client, server);
  client.TimeOut = 0;
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    // Checking done as well lets the thread end if Connect returns before the server sees any
    // command.
    while (!server.HasCommands(1) && !done)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The clean-up after the cancel waits too, so keep cancelling until it gives up.
    while (!done) {
      client.Cancel();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  try {
    client.Connect();
    ADD_FAILURE() << "logged in";
  } catch (const EAbortError& error) {
    EXPECT_STREQ(error.what(), "Socket readln aborted");
  }
  done = true;
  canceller.join();
  // A cancelled log-in leaves the client disconnected.
  EXPECT_FALSE(client.Connected());
}

// A log-in that timed out has waited its limit once: the QUIT after it may
// not wait a whole limit again, so a failure costs the limit plus at most the
// clean-up's bound, not twice the limit.
TEST(CancelTest, TheQuitAfterAFailedLogInWaitsAtMostTheCleanUpBound) {
  // The server goes silent after USER, so the log-in waits the full 4000 ms. The total must be at
  // least that and below 4000 + kCleanUpMs + 1500 ms, the 1500 being slack for the machine.
  TScriptedFtpServer server({FtpScript::SilentAfter("USER")});
  TFTPClient client;
  LogInTo(client, server);
  client.TimeOut = 4000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(client.Connect(), ESockError);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, std::chrono::milliseconds(client.TimeOut));
  EXPECT_LT(spent, std::chrono::milliseconds(client.TimeOut + TFTPClient::kCleanUpMs + 1500));
  EXPECT_TRUE(server.HasCommands(2));  // USER, then the QUIT that got no answer
  EXPECT_FALSE(client.Connected());
}

// The six numbers begin at the first digit after the code, with or without
// parentheses around them.
TEST(FtpTextTest, PassivePortComesFromTheLastTwoNumbers) {
  // The port is the fifth number times 256 plus the sixth: (19,136) gives 19*256+136 = 5000, and
  // (255,255) gives 65535. Leading zeros, spaces around numbers and a missing closing parenthesis
  // are accepted.
  struct TCase {
    std::string Reply;
    int Port;
  };
  for (const auto& [reply, port] : {
           TCase{"227 Entering Passive Mode (10,0,0,1,19,136)\r\n", 5000},
           TCase{"227 Entering Passive Mode 127,0,0,1,19,137\r\n", 5001},
           TCase{"227 Entering Passive Mode (10,0,0,1,19,136\r\n", 5000},
           TCase{"227 =127,0,0,1,0,21)", 21},
           TCase{"227 =127,0,0,1,0,21", 21},
           TCase{"227 Entering Passive Mode (10, 0, 0, 1, 255 ,255).", 65535},
           TCase{"227 Entering Passive Mode (010,000,000,001,000,001)", 1},
       }) {
    EXPECT_EQ(PassivePort(reply), port) << reply;
  }
  // These are refused: a letter, three or seven numbers, 256, an empty number, 1360, and no
  // numbers at all. In "Mode 2 (...)" the six numbers start at that 2, which spoils the list.
  for (const std::string bad :
       {"227 (10,0,0,1,x,1)", "227 (1,2,3)", "227 (10,0,0,1,256,1)", "227 (10,0,0,1,,1)",
        "227 Entering Passive Mode", "227 ", "227", "", "227 (10,0,0,1,19,136,7)",
        "227 (10,0,0,1,19,1360)", "227 Mode 2 (10,0,0,1,19,136)"}) {
    EXPECT_THROW(PassivePort(bad), FTPException) << bad;
  }
}

// IPv4 gives PORT with the port split into high and low bytes (5000 gives 19,136). IPv6 gives EPRT
// with family 2 and the address in short form, so fd00:0:0::a becomes fd00::a and the zone after %
// is dropped.
TEST(FtpTextTest, DataPortCommandIsPortForIpv4AndEprtForIpv6) {
  struct TCase {
    std::string Address;
    int Port;
    std::string Command;
  };
  for (const auto& [address, port, command] :
       {TCase{"127.0.0.1", 5000, "PORT 127,0,0,1,19,136"},
        TCase{"10.20.30.40", 65535, "PORT 10,20,30,40,255,255"},
        TCase{"::1", 5000, "EPRT |2|::1|5000|"}, TCase{"fd00:0:0::a", 21, "EPRT |2|fd00::a|21|"},
        TCase{"fe80::1%lo", 1024, "EPRT |2|fe80::1|1024|"}}) {
    auto listening = TSocketAddress::Parse(address);
    ASSERT_TRUE(listening) << address;
    listening->SetPort(port);
    EXPECT_EQ(DataPortCommand(*listening), command);
  }
}

// An unbracketed text with several colons is a whole IPv6 address with the default port. A
// bracketed address takes a port only after "]:". A missing, non-numeric or over-65535 port makes
// the whole text the name, with port 21.
TEST(HostTextTest, HostAndPortAreSplitWithIpv6InBrackets) {
  struct TCase {
    std::string Text;
    std::string Name;
    int Port;
  };
  for (const auto& [text, name, port] : {
           TCase{"ftp.station", "ftp.station", 21},
           TCase{"ftp.station:2121", "ftp.station", 2121},
           TCase{"10.0.0.5:65535", "10.0.0.5", 65535},
           TCase{"[::1]:4040", "::1", 4040},
           TCase{"[::1]", "::1", 21},
           TCase{"::1", "::1", 21},
           TCase{"fd00::5", "fd00::5", 21},
           TCase{"[fe80::1%eth0]:2121", "fe80::1%eth0", 2121},
           // No port number: the whole text is the name, and its lookup fails.
           TCase{"ftp.station:", "ftp.station:", 21},
           TCase{"ftp.station:65536", "ftp.station:65536", 21},
           TCase{"ftp.station:21x", "ftp.station:21x", 21},
           TCase{"[::1]:", "[::1]:", 21},
           TCase{"[::1]:x", "[::1]:x", 21},
           TCase{"[::1]4040", "[::1]4040", 21},
           TCase{"[::1", "[::1", 21},
       }) {
    const THostPort split = SplitHostPort(text, 21);
    EXPECT_EQ(split.Name, name) << text;
    EXPECT_EQ(split.Port, port) << text;
  }
}

// Only a numeric address skips the lookup; the short IPv4 forms are names.
TEST(HostTextTest, NumericAddressesOfBothFamilies) {
  struct TCase {
    std::string Text;
    int Family;  // 0: no numeric address
    std::string Shown;
  };
  for (const auto& [text, family, shown] :
       {TCase{"10.0.0.1", AF_INET, "10.0.0.1"}, TCase{"::1", AF_INET6, "::1"},
        TCase{"0:0:0:0:0:0:0:1", AF_INET6, "::1"},
        TCase{"::ffff:10.0.0.1", AF_INET6, "::ffff:10.0.0.1"}, TCase{"10.1", 0, ""},
        TCase{"0x7f.1", 0, ""}, TCase{"256.0.0.1", 0, ""}, TCase{"[::1]", 0, ""},
        TCase{"ftp.station", 0, ""}, TCase{"", 0, ""}}) {
    const auto address = TSocketAddress::Parse(text);
    // Zero stands for "no address" when Parse returns nothing.
    EXPECT_EQ(address ? address->Family() : 0, family) << text;
    if (address) {
      EXPECT_EQ(address->Text(), shown) << text;
    }
  }
}

// Any mark character works if it appears three times before the port and once after. The port must
// be all digits from 1 to 65535, so 0, 65536 and 64a6 are refused.
TEST(FtpTextTest, ExtendedPassivePortIsTheNumberBetweenTheMarks) {
  EXPECT_EQ(ExtendedPassivePort("229 Entering Extended Passive Mode (|||6446|)\r\n"), 6446);
  EXPECT_EQ(ExtendedPassivePort("229 (!!!65535!)"), 65535);
  for (const std::string bad :
       {"229 Entering Extended Passive Mode (|||6446|\r\n", "229 (||6446|)", "229 (|||0|)",
        "229 (|||65536|)", "229 (|||64a6|)", "229 (|||||)", "229 (|1|2|3|)", "229 ok"}) {
    EXPECT_THROW(ExtendedPassivePort(bad), FTPException) << bad;
  }
}

// CR, LF, NUL, tab and 0x1f are refused, while non-ASCII text such as Cyrillic and "№" passes.
TEST(FtpTextTest, ControlBytesAreRefusedAndCyrillicIsNot) {
  EXPECT_NO_THROW(CheckCommandText("STOR Отчёт №1.dat"));
  for (const std::string& bad :
       std::vector<std::string>{"a\rb", "a\nb", std::string("a\0b", 3), "a\tb", "\x1f"}) {
    EXPECT_THROW(CheckCommandText(bad), FTPException);
  }
}

}  // namespace
