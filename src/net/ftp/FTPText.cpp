/*
 * Converts between FTP wire text and values. It refuses control bytes in command arguments,
 * recognizes reply-code lines, takes the data port out of passive and extended passive replies,
 * and builds the PORT or EPRT command for a listening data socket. Each parser throws FTPException
 * carrying the whole reply, so the caller can show what the server said. None of these functions
 * keeps state.
 */
#include "net/ftp/FTPText.h"

#include <algorithm>

#include "net/ftp/FTPClient.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole field of one to three digits, 0..255.
int ParseByte(const std::string& field, const std::string& reply) {
  // Empty fields and fields longer than three characters are refused before any digit is added, so
  // "0255" fails although its value fits, and the sum cannot overflow.
  if (field.empty() || field.size() > 3) throw FTPException(reply);
  int value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) throw FTPException(reply);
    value = value * 10 + (c - '0');
  }
  // "256" passes the digit checks and is refused here.
  if (value > 255) throw FTPException(reply);
  return value;
}

}  // namespace

void CheckCommandText(const std::string& text) {
  for (const char c : text) {
    // The cast keeps bytes 0x80 and above, such as Cp1251 or UTF-8 letters, from reading as
    // negative, so only 0x00..0x1F are refused; DEL (0x7F) passes.
    if (static_cast<unsigned char>(c) < 0x20) {
      throw FTPException("Control character in FTP command refused");
    }
  }
}

bool HasReplyCode(const std::string& line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) {
    return false;
  }
  // A bare "220" counts, but "2201" does not, so a line that starts with a longer number is not
  // taken for a reply.
  return line.size() == 3 || line[3] == ' ' || line[3] == '-' || line[3] == '\r' || line[3] == '\n';
}

int PassivePort(const std::string& reply) {
  constexpr std::size_t kCodeLength = 3;
  // Skips the code without running past the end of a reply shorter than three bytes.
  std::size_t at = std::min(kCodeLength, reply.size());
  while (at < reply.size() && !IsDigit(reply[at])) ++at;
  // Six numbers, blanks allowed around the commas; whatever follows the last
  // one, unless it goes on as a seventh.
  int numbers[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      while (at < reply.size() && reply[at] == ' ') ++at;
      if (at == reply.size() || reply[at] != ',') throw FTPException(reply);
      ++at;
      while (at < reply.size() && reply[at] == ' ') ++at;
    }
    const std::size_t start = at;
    while (at < reply.size() && IsDigit(reply[at])) ++at;
    // For "227 Entering Passive Mode (192,168,1,2,19,137)" the scan starts at the first '1', and
    // the six fields read 192, 168, 1, 2, 19 and 137; an empty field, as in ",,", makes ParseByte
    // throw.
    numbers[i] = ParseByte(reply.substr(start, at - start), reply);
  }
  // In "(1,2,3,4,5,6,7)" six fields parse, and the comma found here makes the reply invalid
  // instead of letting the seventh number be ignored.
  if (at < reply.size() && reply[at] == ',') throw FTPException(reply);
  // With p1 = 19 and p2 = 137 the port is 19 * 256 + 137 = 5001.
  return numbers[4] * 256 + numbers[5];
}

int ExtendedPassivePort(const std::string& reply) {
  const std::size_t open = reply.find('(');
  // At least the three marks and one more character must follow the parenthesis.
  if (open == std::string::npos || open + 4 >= reply.size()) throw FTPException(reply);
  const char mark = reply[open + 1];
  // The mark must be a printable, non-blank ASCII character, given three times in a row, as in
  // "(|||".
  if (mark < 0x21 || mark > 0x7e || reply[open + 2] != mark || reply[open + 3] != mark) {
    throw FTPException(reply);
  }
  const std::size_t start = open + 4;
  const std::size_t end = reply.find(mark, start);
  // One to five characters must stand between the third mark and the closing one, and ')' must
  // follow at once. In "229 Entering Extended Passive Mode (|||6446|)" they are "6446", which
  // gives port 6446.
  if (end == std::string::npos || end == start || end - start > 5 || end + 1 >= reply.size() ||
      reply[end + 1] != ')') {
    throw FTPException(reply);
  }
  int port = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (!IsDigit(reply[i])) throw FTPException(reply);
    port = port * 10 + (reply[i] - '0');
  }
  // Five digits can reach 99999, so the range is checked only after the loop; port 0 is refused as
  // well.
  if (port < 1 || port > 65535) throw FTPException(reply);
  return port;
}

std::string DataPortCommand(const TSocketAddress& listening) {
  const int port = listening.Port();
  std::string host = listening.Text();
  if (listening.Family() == AF_INET) {
    std::replace(host.begin(), host.end(), '.', ',');
    return "PORT " + host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
  }
  // A zone ("%eth0") means something only on this machine.
  return "EPRT |2|" + host.substr(0, host.find('%')) + "|" + std::to_string(port) + "|";
}
