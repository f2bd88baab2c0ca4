#pragma once

#include <string>
#include <string_view>

// Text in memory is UTF-8; files and peers of the station speak Windows-1251.
// These two functions are the only crossing between the two.

// Every byte has a character, so any byte sequence converts; 0x98, which the
// code page leaves unassigned, maps to U+0098 so that all 256 bytes round-trip.
std::string Cp1251ToUtf8(std::string_view text);

// A character the code page cannot hold, and every byte of malformed UTF-8,
// becomes "?".
std::string Utf8ToCp1251(std::string_view text);
