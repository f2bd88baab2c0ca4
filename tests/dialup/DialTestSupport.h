#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "net/dialup/SimModemBackend.h"
#include "support/TestDispatcher.h"

// Pumps the test dispatcher until the condition holds or a generous bound has
// passed; the caller asserts the condition afterwards, so a fault fails the
// test instead of hanging it.
inline bool PumpUntil(TTestDispatcher& dispatcher, const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    dispatcher.Pump();
  }
  return true;
}

inline std::shared_ptr<TSimModemBackend> SimBackend(const std::string& scriptText) {
  std::istringstream in(scriptText);
  return std::make_shared<TSimModemBackend>(ParseSimScript(in));
}

// The phonebook most tests dial.
inline const char* const kStationScript = R"(
modems = USB modem, COM1 modem
[Office]
states = 0 1 2 3 14 18
delay = 1
number = 5551234
[Busy line]
states = 0 1 2
delay = 1
fail = 676
[No answer]
states = 0 1 2
fail = 678
[Endless]
states = 0 1 2
delay = 1
hang = yes
[Stuck]
states = 0
delay = 1
hangup = never
[Slow to drop]
states = 0
delay = 1
hangup = 30
)";
