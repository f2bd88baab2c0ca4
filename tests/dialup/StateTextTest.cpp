/*
 * Checks DialStateText over a table of language, state and error. States in the table map to text
 * in each language, states outside it give an empty string, and a nonzero error replaces the
 * state's text in any language. An unknown error becomes "Error" and its number.
 */
#include <gtest/gtest.h>

#include "net/dialup/DialStateText.h"
#include "net/dialup/RasTypes.h"

namespace {

// One expectation: the exact text DialStateText must return for this language, state and error.
struct TStateCase {
  TLanguage Language;
  int State;
  int Error;
  const char* Text;
};

TEST(DialStateText, TablesAndErrors) {
  // The Czech and Portuguese rows expect the English words.
  const TStateCase cases[] = {
      {TLanguage::English, 0, 0, "Opening port"},
      {TLanguage::English, 11, 0, "Authentication: link speed"},
      {TLanguage::English, 21, 0, "Logging on network"},
      {TLanguage::English, 4097, 0, "Retry Authentication"},
      {TLanguage::English, 8193, 0, "Disconnected"},
      {TLanguage::Russian, 2, 0, "Набор номера..."},
      {TLanguage::Russian, 13, 0, "Подтверждение: повторное подтверждение"},
      {TLanguage::Russian, 18, 0, "Подключено"},
      {TLanguage::Russian, 4096, 0, "Обмен..."},
      {TLanguage::Russian, 4099, 0, "Пароль устарел"},
      {TLanguage::Russian, 8192, 0, "Связь установлена"},
      {TLanguage::Russian, 8193, 0, "Связь разорвана"},
      {TLanguage::Czech, 14, 0, "Authenticated"},
      {TLanguage::Portuguese, 8192, 0, "Connected"},
      // States outside the table.
      {TLanguage::Russian, 22, 0, ""},
      {TLanguage::English, 4100, 0, ""},
      {TLanguage::English, -1, 0, ""},
      // An error wins over the state, whatever the language.
      {TLanguage::Russian, 8192, ERROR_LINE_BUSY, "The line is busy."},
      {TLanguage::English, 22, ERROR_NO_ANSWER, "There is no answer."},
      {TLanguage::Russian, 2, 9999, "Error 9999"},
  };
  for (const TStateCase& c : cases) {
    // The language is cast to int so that a failing case can be printed with its state and error.
    EXPECT_EQ(DialStateText(c.State, c.Error, c.Language), c.Text)
        << "language " << static_cast<int>(c.Language) << ", state " << c.State << ", error "
        << c.Error;
  }
}

}  // namespace
