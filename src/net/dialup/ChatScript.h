#pragma once

#include <string>

// The chat script that dials a number on a Hayes modem. Its abort strings are
// fixed, so chat's exit code tells which one ended the dial.
std::string ChatScriptText(const std::string& number);

// The error for chat's exit code (3 time-out, 4 and on: the abort strings in order).
int ChatExitError(int exitCode);
