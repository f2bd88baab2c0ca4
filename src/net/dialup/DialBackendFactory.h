#pragma once

#include <memory>
#include <string>

#include "net/dialup/DialBackend.h"

// The backend named by the environment variable ZELVAR_DIALUP:
//   unset, empty or "pppd"   pppd with the peers folder /etc/ppp/peers
//   "pppd:<folder>"          pppd with another peers folder
//   "sim:<script file>"      the simulated modem played from the script
// Throws std::runtime_error for another value or a script that cannot be used.
std::shared_ptr<TDialBackend> CreateDialBackend();
std::shared_ptr<TDialBackend> CreateDialBackend(const std::string& choice);
