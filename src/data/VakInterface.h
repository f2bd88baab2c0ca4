#pragma once

// The data server's D-Bus identity, shared by the link and the substitute
// server. A station's own server implements the same names (docs/data-server.md).
namespace Vak {
inline constexpr const char* BusName = "ru.zelvar.Vak";
inline constexpr const char* ObjectPath = "/ru/zelvar/Vak";
inline constexpr const char* InterfaceName = "ru.zelvar.Vak.AutoVak";
inline constexpr const char* RequestDataMethod = "RequestData";
inline constexpr const char* RefreshDataSignal = "RefreshData";

// Errors the server raises for a request it cannot answer.
inline constexpr const char* UnknownCommandError = "ru.zelvar.Vak.Error.UnknownCommand";
inline constexpr const char* BadArgumentsError = "ru.zelvar.Vak.Error.BadArguments";
}  // namespace Vak
