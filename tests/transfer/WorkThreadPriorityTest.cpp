#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "support/TestDispatcher.h"
#include "transfer/WorkThread.h"

namespace {

int NiceOfThread(pid_t tid) { return getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); }

int ExpectedNice(int base, int offset) { return std::clamp(base + offset, -20, 19); }

// Takes from the calling thread the right to lower a nice value, as an
// ordinary user has it: the capability leaves this thread's effective set (it
// stays permitted, so it comes back) and the process's nice limit is zeroed.
class TWithoutNicePrivilege {
 public:
  TWithoutNicePrivilege() {
    getrlimit(RLIMIT_NICE, &FLimit);
    rlimit none = FLimit;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NICE, &none);
    FCapsRead = syscall(SYS_capget, &FHeader, FCaps) == 0;
    if (FCapsRead) {
      __user_cap_data_struct reduced[2] = {FCaps[0], FCaps[1]};
      reduced[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
      syscall(SYS_capset, &FHeader, reduced);
    }
  }
  ~TWithoutNicePrivilege() {
    if (FCapsRead) syscall(SYS_capset, &FHeader, FCaps);
    setrlimit(RLIMIT_NICE, &FLimit);
  }
  TWithoutNicePrivilege(const TWithoutNicePrivilege&) = delete;
  TWithoutNicePrivilege& operator=(const TWithoutNicePrivilege&) = delete;

 private:
  rlimit FLimit{};
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FCaps[2]{};
  bool FCapsRead = false;
};

}  // namespace

TEST(WorkThreadPriority, IsAppliedToTheThreadAtCreationAndWhenChanged) {
  const int base = getpriority(PRIO_PROCESS, 0);
  TTestDispatcher dispatcher;
  TWorkThread idle(dispatcher);
  EXPECT_EQ(idle.Priority(), wtpIdle);
  EXPECT_EQ(NiceOfThread(idle.ThreadId()), ExpectedNice(base, 19));

  TWorkThread worker(dispatcher, {wtpNormal, false, {}});
  EXPECT_EQ(NiceOfThread(worker.ThreadId()), base);
  struct TCase {
    TWorkThreadPriority Priority;
    int Offset;
  };
  // Downwards only, which needs no privilege.
  const TCase cases[] = {{wtpLower, 5}, {wtpLowest, 10}, {wtpIdle, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Priority);
    EXPECT_TRUE(worker.SetPriority(c.Priority));
    EXPECT_EQ(worker.Priority(), c.Priority);
    EXPECT_EQ(NiceOfThread(worker.ThreadId()), ExpectedNice(base, c.Offset));
  }
}

// A priority the process may not take is reported and changes nothing else:
// the thread keeps its priority and goes on working.
TEST(WorkThreadPriority, RefusedPriorityIsReportedAndNotFatal) {
  const int base = getpriority(PRIO_PROCESS, 0);
  TWithoutNicePrivilege ordinaryUser;
  TTestDispatcher dispatcher;

  TWorkThread refusedAtCreation(dispatcher, {wtpHighest, false, {}});
  EXPECT_EQ(refusedAtCreation.Priority(), wtpNormal);
  EXPECT_EQ(NiceOfThread(refusedAtCreation.ThreadId()), base);

  TWorkThread worker(dispatcher, {wtpNormal, false, {}});
  EXPECT_FALSE(worker.SetPriority(wtpHigher));
  EXPECT_EQ(worker.Priority(), wtpNormal);
  EXPECT_EQ(NiceOfThread(worker.ThreadId()), base);

  // Lowering is always allowed; going back up is not.
  EXPECT_TRUE(worker.SetPriority(wtpLowest));
  EXPECT_FALSE(worker.SetPriority(wtpNormal));
  EXPECT_EQ(worker.Priority(), wtpLowest);
  EXPECT_EQ(NiceOfThread(worker.ThreadId()), ExpectedNice(base, 10));

  int calls = 0;
  worker.OnExecute = [&](TWorkThread&, float, bool& doContinue) {
    ++calls;
    doContinue = false;
  };
  worker.Resume();
  EXPECT_EQ(worker.WaitFor(), 0);
  EXPECT_EQ(calls, 1);
}
