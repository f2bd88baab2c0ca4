/*
 * Turns a dial state, or an error, into a text for the operator. A non-zero error is always told
 * by its message; otherwise the state code is looked up in one table, which holds an English and a
 * Russian text for each known state.
 */
#include "net/dialup/DialStateText.h"

#include <map>

#include "net/dialup/RasErrorText.h"

namespace {

struct TStateTexts {
  const char* English;
  const char* Russian;
};

// A function-local static, so the map is built once, on first use, even when threads call this
// together; later calls only read it.
const std::map<int, TStateTexts>& StateTable() {
  static const std::map<int, TStateTexts> table = {
      {0, {"Opening port", "Открывается порт"}},
      {1, {"Port opened", "Порт открыт"}},
      {2, {"Connecting device", "Набор номера..."}},
      {3, {"Device connected", "Устройство подключено"}},
      {4, {"All devices connected", "Все устройства подключены"}},
      {5, {"Start authenticating", "Запрос подтверждения"}},
      {6, {"Authentication: notify", "Подтверждение: вызов"}},
      {7, {"Authentication: retry", "Подтверждение: повтор"}},
      {8, {"Authentication: callback", "Подтверждение: ответ"}},
      {9, {"Authentication: change password", "Подтверждение: изменение пароля"}},
      {10, {"Authentication: projecting", "Подтверждение: подключение"}},
      {11, {"Authentication: link speed", "Подтверждение: скорость соединения"}},
      {12, {"Authentication: acknowledge", "Подтверждение: определение"}},
      {13, {"Authentication: reauthenticate", "Подтверждение: повторное подтверждение"}},
      {14, {"Authenticated", "Подтверждение пройдено"}},
      {15, {"Preparing for callback", "Подготовка к ответу"}},
      {16, {"Waiting for modem reset", "Ожидание сброса модема"}},
      {17, {"Waiting for callback", "Ожидание ответа"}},
      {18, {"Projected", "Подключено"}},
      {19, {"Start authentication", "Начало подтверждения"}},
      {20, {"Callback complete", "Ответ получен"}},
      {21, {"Logging on network", "Вход в сеть"}},
      {4096, {"Interactive", "Обмен..."}},
      {4097, {"Retry Authentication", "Повтор подтверждения"}},
      {4098, {"Callback set by caller", "Ответ установлен инициатором"}},
      {4099, {"Password expired", "Пароль устарел"}},
      {8192, {"Connected", "Связь установлена"}},
      {8193, {"Disconnected", "Связь разорвана"}},
  };
  return table;
}

}  // namespace

std::string DialStateText(int state, int error, TLanguage language) {
  // The error wins over the state: state 8192 with a non-zero error yields that error's message,
  // not "Connected".
  if (error != 0) return RasErrorText(error);
  // A state the table lacks, such as 22 or 4100, gives an empty text rather than its number.
  const auto found = StateTable().find(state);
  if (found == StateTable().end()) return {};
  // The station runs in Russian; Czech and Portuguese stations read the English texts.
  return language == TLanguage::Russian ? found->second.Russian : found->second.English;
}
