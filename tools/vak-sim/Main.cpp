// vak-sim: the substitute data server. Owns the data server's bus name on the
// session bus and answers its requests from TStation.
//
//   vak-sim [--bus-address ADDRESS] [--delay-ms N] [--refresh-ms N]
//           [--decimal-separator C]
//
// --bus-address        connect to this bus instead of the session bus
// --delay-ms           wait N ms before each answer (a slow server)
// --refresh-ms         emit RefreshData(0) every N ms
// --decimal-separator  separator of the numbers; default: the locale's (LC_NUMERIC)

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Station.h"
#include "data/VakInterface.h"

namespace {
struct TOptions {
  std::string BusAddress;
  int DelayMs = 0;
  int RefreshMs = 0;
  char Separator = 0;
};

char LocaleSeparator() {
  char separator = '.';
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return separator;
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') separator = radix[0];
  freelocale(user);
  return separator;
}

bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int k = 1; k < argc; ++k) {
    const std::string name = argv[k];
    if (k + 1 >= argc) return false;
    const std::string value = argv[++k];
    if (name == "--bus-address") {
      options.BusAddress = value;
    } else if (name == "--delay-ms") {
      options.DelayMs = std::atoi(value.c_str());
    } else if (name == "--refresh-ms") {
      options.RefreshMs = std::atoi(value.c_str());
    } else if (name == "--decimal-separator" && value.size() == 1) {
      options.Separator = value[0];
    } else {
      return false;
    }
  }
  if (options.Separator == 0) options.Separator = LocaleSeparator();
  return options.DelayMs >= 0 && options.RefreshMs >= 0;
}

// Serves until the bus goes away; the refresh signal is sent from the same
// thread as the replies, between two rounds of the loop.
void Serve(sdbus::IConnection& connection, sdbus::IObject& object, const TOptions& options) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(options.RefreshMs);
  auto nextRefresh = Clock::now() + period;
  for (;;) {
    while (connection.processPendingRequest()) {
    }
    const sdbus::IConnection::PollData data = connection.getEventLoopPollData();
    const auto busTimeout = data.getRelativeTimeout();
    int timeoutMs =
        busTimeout ? static_cast<int>(std::min<long long>(
                         std::chrono::ceil<std::chrono::milliseconds>(*busTimeout).count(), 60000))
                   : -1;
    if (options.RefreshMs > 0) {
      const auto untilRefresh =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextRefresh - Clock::now());
      const int refreshMs = static_cast<int>(std::max<long long>(0, untilRefresh.count()));
      timeoutMs = timeoutMs < 0 ? refreshMs : std::min(timeoutMs, refreshMs);
    }
    pollfd fd{data.fd, data.events, 0};
    ::poll(&fd, 1, timeoutMs);
    if (options.RefreshMs > 0 && Clock::now() >= nextRefresh) {
      object.emitSignal(Vak::RefreshDataSignal)
          .onInterface(Vak::InterfaceName)
          .withArguments(std::int32_t{0});
      nextRefresh += period;
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: vak-sim [--bus-address ADDRESS] [--delay-ms N] [--refresh-ms N] "
                 "[--decimal-separator C]\n");
    return 2;
  }
  const TStation station(options.Separator);
  try {
    auto connection = options.BusAddress.empty()
                          ? sdbus::createSessionBusConnection()
                          : sdbus::createSessionBusConnectionWithAddress(options.BusAddress);
    auto object = sdbus::createObject(*connection, Vak::ObjectPath);
    object->registerMethod(Vak::RequestDataMethod)
        .onInterface(Vak::InterfaceName)
        .withInputParamNames("command")
        .withOutputParamNames("reply")
        .implementedAs([&](const std::string& command) {
          if (options.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.DelayMs));
          return station.Answer(command);
        });
    object->registerSignal(Vak::RefreshDataSignal)
        .onInterface(Vak::InterfaceName)
        .withParameters<std::int32_t>("ind");
    object->finishRegistration();
    // The name last: a client that sees it may call at once.
    connection->requestName(Vak::BusName);
    Serve(*connection, *object, options);
  } catch (const sdbus::Error& error) {
    // The bus closing is the normal end of a server started by it.
    if (error.getName() == "org.freedesktop.DBus.Error.Disconnected") return 0;
    std::fprintf(stderr, "vak-sim: %s\n", error.what());
    return 1;
  }
}
