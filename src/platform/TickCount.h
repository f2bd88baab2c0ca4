#pragma once

#include <chrono>
#include <cstdint>

// Milliseconds of a monotonic clock, wrapping like the platform's tick counter;
// differences of two readings taken as unsigned stay right across the wrap.
inline std::uint32_t GetTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
