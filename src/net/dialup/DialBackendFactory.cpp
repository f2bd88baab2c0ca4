/*
 * Chooses the dial backend from a text, by default the value of ZELVAR_DIALUP: pppd, pppd with
 * another peers folder, or a simulated modem played from a script.
 */
#include "net/dialup/DialBackendFactory.h"

#include <cstdlib>
#include <stdexcept>

#include "net/dialup/PppdBackend.h"
#include "net/dialup/SimModemBackend.h"

std::shared_ptr<TDialBackend> CreateDialBackend() {
  const char* choice = std::getenv("ZELVAR_DIALUP");
  return CreateDialBackend(choice ? choice : "");
}

std::shared_ptr<TDialBackend> CreateDialBackend(const std::string& choice) {
  if (choice.empty() || choice == "pppd") return std::make_shared<TPppdBackend>();
  // The size checks make a bare "pppd:" or "sim:" an unknown value, which reaches the throw.
  if (choice.rfind("pppd:", 0) == 0 && choice.size() > 5) {
    TPppdSettings settings;
    settings.PeersFolder = choice.substr(5);
    return std::make_shared<TPppdBackend>(settings);
  }
  if (choice.rfind("sim:", 0) == 0 && choice.size() > 4) {
    return std::make_shared<TSimModemBackend>(LoadSimScript(choice.substr(4)));
  }
  throw std::runtime_error("ZELVAR_DIALUP=\"" + choice +
                           "\" names no dial-up backend (pppd, pppd:<folder>, sim:<script>)");
}
