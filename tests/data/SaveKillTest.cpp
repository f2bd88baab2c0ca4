// A save killed at any moment leaves the settings file exactly as the previous
// save or this one wrote it, never a mix: the program is killed with SIGKILL
// at pseudo-random moments while it saves 1,000 receivers or 1,000 manual
// parameters.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "config/IniCtrl.h"
#include "config/RecieverList.h"
#include "data/ManualParams.h"
#include "support/RecieverSlots.h"
#include "support/TempDir.h"

namespace {

constexpr int kKills = 15;

// Runs the save in a child process; killAfter: kill it that long after its
// start, or let it end. The child's exit status, or -1 when it was killed.
int SaveInChild(const std::function<void()>& save, std::chrono::microseconds killAfter) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      save();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  if (killAfter.count() >= 0) {
    std::this_thread::sleep_for(killAfter);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The old file is put in place, a save of the new settings is killed at
// moments spread over twice the time an undisturbed save takes; each time the
// file must be the old one or the new one.
void ExpectOldOrNewAfterKills(const std::string& fileName, const std::string& old,
                              const std::function<void(TIniCtrl&)>& save) {
  TTempDir dir;
  const auto saveHere = [&] {
    TIniCtrl ini(dir.Path(), "zelvar");
    save(ini);
  };
  dir.Write(fileName, old);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SaveInChild(saveHere, std::chrono::microseconds(-1)), 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  const std::string saved = dir.Read(fileName);
  ASSERT_NE(saved, old);

  std::mt19937 random(20261212);
  std::uniform_int_distribution<long> moment(0, 2 * took.count());
  int oldSeen = 0;
  int newSeen = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    dir.Write(fileName, old);
    const std::chrono::microseconds after(moment(random));
    SaveInChild(saveHere, after);
    const std::string now = dir.Read(fileName);
    if (now == old) {
      ++oldSeen;
    } else {
      ++newSeen;
      ASSERT_EQ(now, saved) << "killed " << after.count() << " us into a save of " << took.count()
                            << " us";
    }
  }
  std::cout << fileName << ": " << oldSeen << " kills left the old file, " << newSeen
            << " the new one; a save took " << took.count() << " us\n";
}

TRecieverList Recievers(int count, const std::string& tag) {
  TRecieverList list;
  list.CreateRecievers(count);
  for (int n = 1; n <= count; ++n) {
    TRecieverRec& rec = *list.Slot(n).Rec;
    rec.SendEnabled = true;
    rec.Transfer.PathName = "/mnt/получатель " + std::to_string(n) + tag + "/";
    rec.Transfer.FileName = "сутки" + std::to_string(n) + ".txt";
    rec.Transfer.Interval = std::chrono::seconds(60 + n);
    rec.FTP.Host = "10.0." + std::to_string(n % 250) + ".1";
    list.Slot(n).SNV = static_cast<std::uint8_t>(n);
  }
  return list;
}

TEST(SaveKillTest, ReceiversAreTheOldOrTheNewSetAfterAKillAtAnyMoment) {
  // The new set is the old one less its first receiver, as the editor leaves
  // it: every section moves up one number.
  TTempDir first;
  TIniCtrl ini(first.Path(), "zelvar");
  Recievers(1000, "").SaveRecievers(ini);
  const std::string old = first.Read("Zelvar.ini");

  TRecieverList shorter = WithoutFirst(Recievers(1000, ""));
  ExpectOldOrNewAfterKills("Zelvar.ini", old,
                           [&](TIniCtrl& store) { shorter.SaveRecievers(store); });
}

TEST(SaveKillTest, ManualParametersAreTheOldOrTheNewListAfterAKillAtAnyMoment) {
  TTempDir first;
  TIniCtrl ini(first.Path(), "zelvar");
  TManualParams params;
  for (int i = 1; i <= 1000; ++i) {
    params.Lines.push_back(std::to_string(i) + ",5;DBL8;Параметр " + std::to_string(i) +
                           ";ручной ввод");
  }
  params.SaveParams(ini);
  const std::string old = first.Read("Params.ini");

  // "+" on the page: the editor's line is added and the list saved.
  params.EdHndVal = "<DateTime>";
  ExpectOldOrNewAfterKills("Params.ini", old,
                           [&](TIniCtrl& store) { params.SButHndAddClick(store); });
}

}  // namespace
