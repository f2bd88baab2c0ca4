#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/WaitUntil.h"
#include "transfer/TransferFixture.h"

// A transfer with a simulated modem that knows a few phonebook entries: two
// that connect, a busy line, a line that never answers and a dial that never
// ends. Receivers copy into Dir/out/, which exists unless a test removes it.
class DialFixture : public TransferFixture {
 protected:
  std::string DialScript() const override {
    return "modems = Sim modem\n"
           "[Office]\n"
           "states = 0 1 2 3 14 18\n"
           "[Склад]\n"
           "states = 0 2 18\n"
           "[Busy]\n"
           "states = 0 1 2\n"
           "fail = 676\n"
           "[NoAnswer]\n"
           "states = 0 2\n"
           "fail = 678\n"
           "[Endless]\n"
           "hang = yes\n";
  }

  void SetUp() override {
    TransferFixture::SetUp();
    // As the window's start-up decides it.
    Transfer->DetectModem();
    Options.ChkLogFiles = true;
    Options.ChkComAutoDisconnect = false;
    std::filesystem::create_directories(Dir.File("out"));
  }

  // A receiver dialling the entry; by default due again only after an hour.
  TRecieverRec& AddDialReciever(const std::string& fileName, const std::string& entry,
                                std::chrono::seconds interval = std::chrono::hours(1)) {
    TRecieverRec& rec = AddReciever(fileName, interval);
    rec.Transfer.EntryName = entry;
    return rec;
  }

  // The worker's own line before each dial attempt.
  int DialAttempts() {
    const auto texts = LogTexts();
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
      return t.starts_with("  | Установка соединения с ");
    }));
  }

  // The entries of the links the modem has up (or is still dialling).
  std::vector<std::string> Links() {
    std::vector<TRasConn> connections;
    Modem->EnumConnections(connections);
    std::vector<std::string> entries;
    for (const TRasConn& c : connections) entries.push_back(c.EntryName);
    return entries;
  }

  bool HasLink(const std::string& entry) {
    const auto links = Links();
    return std::find(links.begin(), links.end(), entry) != links.end();
  }

  // A connection made outside this program's dialler, as one left from
  // earlier; returns its handle.
  int ConnectElsewhere(const std::string& entry) {
    TDialParams params{entry, {}, {}};
    int handle = 0;
    EXPECT_EQ(Modem->Dial(
                  params, [](int, int) {}, handle),
              0);
    return handle;
  }

  // One timer tick while the worker's dial is under way: the dial's events
  // are held back (nothing pumps the main thread meanwhile), so the tick
  // finds the link before the dial can end.
  void TickWhileDialling(const std::string& entry) {
    ASSERT_TRUE(WaitUntil([&] { return HasLink(entry); }));
    Transfer->TimerTimer();
  }
};
