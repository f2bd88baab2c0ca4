#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "config/GeneralOptions.h"
#include "config/RecieverList.h"
#include "log/EventLog.h"
#include "net/dialup/SimModemBackend.h"
#include "net/dialup/SimModemScript.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "transfer/Transfer.h"

// A program folder, a receiver list and a transfer driven by the test
// dispatcher's clock; the data files are "built" by writing a marker into the
// staging folder.
class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::istringstream script(DialScript());
    Modem = std::make_shared<TSimModemBackend>(ParseSimScript(script));
    Transfer =
        std::make_unique<TTransfer>(Dispatcher, Log, Options, Messages, List, Dir.Path(), Modem);
    Transfer->BuildDataFile = [this](int n) {
      Built.push_back(n);
      const TRecieverRec& rec = *List.Slot(n).Rec;
      std::lock_guard guard(Transfer->StagingLock());
      Dir.Write("Send/" + std::to_string(n) + "/" + rec.Transfer.FileName,
                "data of " + std::to_string(n) + " #" + std::to_string(Built.size()));
    };
  }

  void TearDown() override { Transfer->StopForClose(); }

  // The simulated modem of the test: no modem unless a test says otherwise.
  virtual std::string DialScript() const { return "modems =\n"; }

  // Adds a receiver copying into Dir/out/ every interval.
  TRecieverRec& AddReciever(const std::string& fileName, std::chrono::seconds interval) {
    auto rec = std::make_unique<TRecieverRec>();
    rec->SendEnabled = true;
    rec->Transfer.FileName = fileName;
    rec->Transfer.PathName = Dir.File("out/");
    rec->Transfer.Interval = interval;
    return List.AddReciever(std::move(rec));
  }

  std::vector<std::string> LogTexts() {
    Dispatcher.RunPending();
    std::vector<std::string> texts;
    for (const auto& line : Log.Lines()) {
      // prefix + "dd.MM.yyyy H:mm:ss" + text: the text starts at the second blank after the date
      const std::size_t time = line.find(' ', 2);
      const std::size_t text = line.find(' ', time + 1);
      texts.push_back(line.substr(0, 2) + "|" + line.substr(text));
    }
    return texts;
  }

  TTransferProbe Probe() { return TTransferProbe(*Transfer); }

  // Lets the worker drain the queue, keeping the main thread's events flowing.
  bool WaitForWorker() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      Dispatcher.Pump();
      if (Probe().WorkerIdle()) return true;
    }
    return false;
  }

  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  TGeneralOptions Options;
  TEventLog Log{Dispatcher, [] { return 5000; }};
  TRecieverList List;
  std::vector<int> Built;
  std::shared_ptr<TSimModemBackend> Modem;  // the transfer's dialler dials through it
  std::unique_ptr<TTransfer> Transfer;
};
