#pragma once

#include <string>

#include "net/ftp/SocketAddress.h"

// Throws FTPException when text holds CR, LF or another control byte: such a byte
// would end the command early and let the rest pass as a command of its own.
void CheckCommandText(const std::string& text);

// True when the line starts with a three-digit code followed by a blank, a hyphen
// or the line end.
bool HasReplyCode(const std::string& line);

// The data port of a passive-mode reply: the six numbers h1,h2,h3,h4,p1,p2 that
// begin at the first digit after the reply code, in parentheses or not
// ("227 Entering Passive Mode (h1,...)", "227 =h1,..."); the address in them is
// ignored. Throws FTPException with the reply when it holds none.
int PassivePort(const std::string& reply);

// The data port of an extended passive-mode reply, "229 ... (|||port|)", where any
// printable character may stand for "|". Throws FTPException with the reply when
// it holds none.
int ExtendedPassivePort(const std::string& reply);

// The command that names the client's data port to the server: "PORT
// h1,h2,h3,h4,p1,p2" for IPv4, which every server knows, "EPRT |2|address|port|"
// for IPv6, which PORT cannot name.
std::string DataPortCommand(const TSocketAddress& listening);
