/*
 * An atomic holds the separator, ',' until set, so any thread may read it.
 */
#include "platform/DecimalSeparator.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>

namespace {
std::atomic<char> separator{','};
}

char DecimalSeparator() { return separator.load(); }

void SetDecimalSeparator(char value) { separator.store(value); }

void InitDecimalSeparatorFromLocale() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return;
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // Kept only when the locale's radix is exactly one byte; otherwise the current value stays.
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') SetDecimalSeparator(radix[0]);
  freelocale(user);
}
