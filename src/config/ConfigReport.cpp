/*
 * Cuts a list count read from settings to kMaxListCount, reporting the cut through an optional
 * callback; 5000 gives 1000.
 */
#include "config/ConfigReport.h"

int LimitListCount(int count, const std::string& what, const TConfigReport& report) {
  if (count <= kMaxListCount) return count;
  if (report) {
    report(" " + what + ": " + std::to_string(count) + " больше допустимого, прочитаны первые " +
           std::to_string(kMaxListCount) + ".");
  }
  return kMaxListCount;
}
