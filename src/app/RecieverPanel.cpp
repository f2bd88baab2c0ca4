/*
 * Holds the fixed item texts of the panel's lists, the indicator formatting, and the lookup of a
 * field's text by its key.
 */
#include "app/RecieverPanel.h"

// Each item's text begins with its number in brackets.
const std::vector<std::string> kRazdelItems{"(0)-Текущие", "(1)-Минутные", "(2)-Двухчасовые",
                                            "(3)-Сменные", "(4)-Суточные", "(5)-Месячные"};

const std::vector<std::string> kParamItems{"(0)-Температура (град. С)",
                                           "(1)-Давление (МПа)",
                                           "(2)-Вязкость (сСт)",
                                           "(3)-Плотность (кг/м3)",
                                           "(4)-Плотность приведенная (кг/м3)",
                                           "(5)-Расход объемный (м3/час)",
                                           "(6)-Расход массовый (т/час)",
                                           "(7)-Объем (м3)",
                                           "(8)-Объем приведенный (м3)",
                                           "(9)-Масса (т)",
                                           "(10)-Время работы (с)",
                                           "(-1)-Все параметры"};

const std::vector<std::string> kParamTypeItems{"(0)-INT1", "(1)-INT2", "(2)-INT4", "(3)-FLT4",
                                               "(4)-DBL8"};

std::string LedText(int value) {
  const std::string text = std::to_string(value);
  // Only one character is padded: 5 gives "05", -1 stays "-1", 123 stays "123".
  return text.size() < 2 ? "0" + text : text;
}

const std::string& TRecieverPanel::Text(std::string_view key) const {
  // A missing key yields this shared empty string, so Checked is false and no entry is added to
  // Fields.
  static const std::string kNone;
  const auto field = Fields.find(key);
  return field == Fields.end() ? kNone : field->second;
}
