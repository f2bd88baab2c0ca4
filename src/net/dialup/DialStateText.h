#pragma once

#include <string>

// Languages of the dial state texts.
enum class TLanguage { English = 0, Czech = 1, Portuguese = 2, Russian = 3 };

// The text of a connection state in the language, or the error's message when
// error is not 0; empty for a state the tables lack.
std::string DialStateText(int state, int error, TLanguage language);
