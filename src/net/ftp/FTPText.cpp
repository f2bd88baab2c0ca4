#include "net/ftp/FTPText.h"

#include "net/ftp/FTPClient.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole field of one to three digits, 0..255.
int ParseByte(const std::string& field, const std::string& reply) {
  if (field.empty() || field.size() > 3) throw FTPException(reply);
  int value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) throw FTPException(reply);
    value = value * 10 + (c - '0');
  }
  if (value > 255) throw FTPException(reply);
  return value;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void CheckCommandText(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      throw FTPException("Control character in FTP command refused");
    }
  }
}

bool HasReplyCode(const std::string& line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) {
    return false;
  }
  return line.size() == 3 || line[3] == ' ' || line[3] == '-' || line[3] == '\r' || line[3] == '\n';
}

int PassivePort(const std::string& reply) {
  // The fifth comma-separated field is the high byte, the sixth up to ")" the low.
  std::string fields[6];
  std::size_t start = 0;
  for (int i = 0; i < 6; ++i) {
    const std::size_t comma = reply.find(',', start);
    if (i < 5 && comma == std::string::npos) throw FTPException(reply);
    fields[i] = reply.substr(start, i < 5 ? comma - start : std::string::npos);
    start = comma + 1;
  }
  const std::size_t close = fields[5].find(')');
  if (close == std::string::npos) throw FTPException(reply);
  const int high = ParseByte(Trimmed(fields[4]), reply);
  const int low = ParseByte(Trimmed(fields[5].substr(0, close)), reply);
  return high * 256 + low;
}

int ExtendedPassivePort(const std::string& reply) {
  const std::size_t open = reply.find('(');
  if (open == std::string::npos || open + 4 >= reply.size()) throw FTPException(reply);
  const char mark = reply[open + 1];
  if (mark < 0x21 || mark > 0x7e || reply[open + 2] != mark || reply[open + 3] != mark) {
    throw FTPException(reply);
  }
  const std::size_t start = open + 4;
  const std::size_t end = reply.find(mark, start);
  if (end == std::string::npos || end == start || end - start > 5 || end + 1 >= reply.size() ||
      reply[end + 1] != ')') {
    throw FTPException(reply);
  }
  int port = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (!IsDigit(reply[i])) throw FTPException(reply);
    port = port * 10 + (reply[i] - '0');
  }
  if (port < 1 || port > 65535) throw FTPException(reply);
  return port;
}
