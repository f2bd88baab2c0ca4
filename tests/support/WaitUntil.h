#pragma once

#include <chrono>
#include <functional>

class TTestDispatcher;

// Waits for a condition that another thread or process brings about, polling
// every few milliseconds. The bound only keeps a broken program from hanging
// the test run; nothing is measured by it. With a dispatcher the wait keeps the
// main thread's tasks running, as the program's own waits do.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(30));
bool WaitUntil(const std::function<bool()>& condition, TTestDispatcher* dispatcher,
               std::chrono::milliseconds bound = std::chrono::seconds(30));
