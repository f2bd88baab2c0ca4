/*
 * Builds the synchronous dial on top of the backend's asynchronous StartDial: a callback records
 * the first outcome in a shared record and wakes the caller, which waits at most SyncDialLimit for
 * it.
 */
#include "net/dialup/DialBackend.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "net/dialup/RasErrorText.h"

namespace {

struct TOutcome {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Done = false;
  int Error = 0;
};

}  // namespace

int TDialBackend::Dial(const TDialParams& params, TNotifier notifier, int& handle) {
  if (notifier) return StartDial(params, std::move(notifier), handle);

  // The outcome is shared with the notifier, which may still run after a
  // time-out has made this call return.
  auto outcome = std::make_shared<TOutcome>();
  const int started = StartDial(
      params,
      [outcome](int state, int error) {
        std::lock_guard guard(outcome->Lock);
        // Only a non-zero error or RASCS_Connected ends the dial; intermediate states, and any
        // report after the first outcome, are ignored.
        if (outcome->Done || (error == 0 && state != RASCS_Connected)) return;
        outcome->Done = true;
        outcome->Error = error;
        outcome->Ended.notify_all();
      },
      handle);
  // A dial that did not start is never waited for.
  if (started != 0) return started;
  std::unique_lock guard(outcome->Lock);
  if (!outcome->Ended.wait_for(guard, SyncDialLimit, [&] { return outcome->Done; })) {
    return ERROR_REQUEST_TIMEOUT;
  }
  return outcome->Error;
}

std::string TDialBackend::GetErrorString(int error) const { return RasErrorText(error); }
