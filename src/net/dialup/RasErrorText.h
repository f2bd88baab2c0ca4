#pragma once

#include <string>

// The platform's message for an error code, the same in every language; a code
// without a message of its own gets "Error " + the code.
std::string RasErrorText(int error);
