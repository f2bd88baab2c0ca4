#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/ZelvarForm.h"
#include "support/ChildProcess.h"
#include "support/NoStationServices.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "transfer/Job.h"

namespace {

const char* const kNoModem = " Нет модема. Передача по модему невозможна.";

// The window's logic over a simulated modem given by its script.
class DialWindowTest : public ::testing::Test {
 protected:
  void Start(const std::string& script) {
    Scripts.Write("modem.sim", script);
    // Over the isolation's own choice; it restores the environment at the end.
    ::setenv("ZELVAR_DIALUP", ("sim:" + Scripts.File("modem.sim")).c_str(), 1);
    Form = std::make_unique<TZelvarForm>(Dispatcher, Messages, Dir.Path());
    Form->FormCreate();
  }

  void TearDown() override {
    if (Form && !Closed) Form->FormClose();
  }

  // Hands the worker a job for the entry, as the timer cycle does.
  void QueueJob(const std::string& entry) {
    TRecieverRec rec;
    rec.Transfer.EntryName = entry;
    rec.Transfer.PathName = Dir.File("out/");
    rec.Transfer.FileName = "a.txt";
    std::filesystem::create_directories(Dir.File("out"));
    Dir.Write("Send/1/a.txt", "data");
    TTransferProbe transfer = Probe();
    {
      std::lock_guard guard(transfer.FJobLock);
      transfer.FJobList.push_back(MakeJob(rec, 1));
    }
    transfer.Send.Resume();
  }

  TTransferProbe Probe() { return TTransferProbe(Form->Transfer()); }

  // Keeps the main thread's events flowing until the worker has parked.
  bool WaitForWorker() {
    const TTransferProbe transfer = Probe();
    return WaitUntil([&] {
      Dispatcher.Pump();
      return transfer.WorkerIdle() && !transfer.FDialing;
    });
  }

  // The entries of the active connections, as the dialler lists them.
  std::vector<std::string> ActiveEntries() {
    TDialer& dial = Probe().Dial;
    std::vector<std::string> entries;
    auto wired = std::move(dial.OnActiveConnection);
    dial.OnActiveConnection = [&](TDialer&, int, const TRasConnStatus&, const std::string&,
                                  const std::string& entry, const std::string&,
                                  const std::string&) { entries.push_back(entry); };
    dial.GetConnections();
    dial.OnActiveConnection = std::move(wired);
    return entries;
  }

  bool Logged(const std::string& text) {
    for (const std::string& line : Form->LBLog().Lines()) {
      if (line.ends_with(text)) return true;
    }
    return false;
  }

  TNoStationServices Isolation;
  TTempDir Scripts;
  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  std::unique_ptr<TZelvarForm> Form;
  bool Closed = false;
};

}  // namespace

// With a modem the new-connection button opens the dialog and the entry it
// gives joins the phonebook; without one the start says so and the button
// does nothing.
TEST_F(DialWindowTest, TheModemCheckDecidesWhetherNewConnectionsCanBeMade) {
  for (const bool modem : {true, false}) {
    SCOPED_TRACE(modem ? "modem" : "no modem");
    Start(modem ? "modems = Sim modem\n" : "modems =\n");
    EXPECT_EQ(Form->Transfer().ModemPresent(), modem);
    EXPECT_EQ(Logged(kNoModem), !modem);

    TDialer& dial = Probe().Dial;
    int asked = 0;
    dial.NewEntryDialog = [&](const std::vector<std::string>& devices) {
      ++asked;
      EXPECT_EQ(devices, std::vector<std::string>{"Sim modem"});
      return std::optional<TNewEntry>(TNewEntry{"Склад", "5551234", "Sim modem", 57600, "", ""});
    };
    Form->SButNewConnectClick();
    EXPECT_EQ(asked, modem ? 1 : 0);
    ASSERT_EQ(dial.GetEntries(), 0);
    EXPECT_EQ(dial.Entries(),
              modem ? std::vector<std::string>{"Склад"} : std::vector<std::string>{});
    Form->FormClose();
    Form.reset();
  }
  Closed = true;
}

// What became of a new entry is said: a created one in the log, one the
// platform refused in a message box and the log; a cancel says nothing.
TEST_F(DialWindowTest, ANewEntryIsLoggedAndARefusedOneIsShown) {
  Start("modems = Sim modem\n[Office]\n");
  const struct {
    std::optional<TNewEntry> Entry;
    const char* Logged;  // the end of the newest log line; empty: nothing logged
    const char* Shown;   // the start of the message shown; empty: none
  } cases[] = {
      {TNewEntry{"Склад", "5551234", "Sim modem", 57600, "", ""}, " Создано соединение \"Склад\".",
       ""},
      {TNewEntry{"Office", "5551234", "Sim modem", 57600, "", ""},
       " Соединение \"Office\" не создано: ", "Соединение \"Office\" не создано: "},
      {std::nullopt, "", ""},
  };
  TDialer& dial = Probe().Dial;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry ? c.Entry->Name : "cancelled");
    dial.NewEntryDialog = [&](const std::vector<std::string>&) { return c.Entry; };
    const std::size_t lines = Form->LBLog().Lines().size();
    Messages.Errors.clear();
    Form->SButNewConnectClick();
    const auto& log = Form->LBLog().Lines();
    if (*c.Logged == 0) {
      EXPECT_EQ(log.size(), lines);
    } else {
      ASSERT_EQ(log.size(), lines + 1);
      EXPECT_NE(log.back().find(c.Logged), std::string::npos) << log.back();
      EXPECT_EQ(log.back().substr(0, 2), *c.Shown ? "! " : "  ");
    }
    if (*c.Shown == 0) {
      EXPECT_TRUE(Messages.Errors.empty());
    } else {
      ASSERT_EQ(Messages.Errors.size(), 1u);
      EXPECT_TRUE(Messages.Errors[0].starts_with(c.Shown)) << Messages.Errors[0];
      EXPECT_GT(Messages.Errors[0].size(), std::string(c.Shown).size()) << "no reason given";
    }
  }
  ASSERT_EQ(dial.GetEntries(), 0);
  EXPECT_EQ(dial.Entries(), (std::vector<std::string>{"Office", "Склад"}));
}

// Closing would cut the dial off: it is refused without a question while the
// modem dials, and asked as usual once the dial has ended.
TEST_F(DialWindowTest, CloseIsRefusedSilentlyWhileDiallingAndAskedOnceTheDialHasEnded) {
  Start("modems = Sim modem\n[Busy]\nstates = 0 1 2\nfail = 676\n");
  QueueJob("Busy");
  // Nothing pumps the main thread here, so the dial cannot end meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return Probe().FDialing.load(); }));
  EXPECT_FALSE(Form->FormCloseQuery());
  EXPECT_TRUE(Messages.Questions.empty());

  ASSERT_TRUE(WaitForWorker());
  EXPECT_TRUE(Logged(" Ошибка связи."));
  Messages.AnswerNext(TMsgAnswer::Yes);
  EXPECT_TRUE(Form->FormCloseQuery());
  ASSERT_EQ(Messages.Questions.size(), 1u);
  EXPECT_EQ(Messages.Questions[0].Text, "Завершить работу программы?");
}

// A connection left up after its delivery goes down with the program.
TEST_F(DialWindowTest, CloseHangsUpTheConnectionLeftUp) {
  Start("modems = Sim modem\n[Office]\n");
  Form->Options().ChkComAutoDisconnect = false;
  QueueJob("Office");
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data");
  EXPECT_EQ(ActiveEntries(), std::vector<std::string>{"Office"});

  Form->FormClose();
  Closed = true;
  EXPECT_TRUE(ActiveEntries().empty());
  EXPECT_EQ(Probe().FConnEntry.Get(), "");
}
