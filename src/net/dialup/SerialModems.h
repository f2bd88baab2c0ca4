#pragma once

#include <string>
#include <vector>

// The serial devices a modem can hang on, sorted: "/dev/ttyUSB*" and
// "/dev/ttyACM*" that exist, and "/dev/ttyS*" whose port the kernel found to be
// a real UART (its "type" in the tty class folder is not 0). The roots are
// parameters so that tests can lay out a machine of their own.
std::vector<std::string> FindSerialModems(const std::string& devRoot = "/dev/",
                                          const std::string& ttyClassRoot = "/sys/class/tty/");
