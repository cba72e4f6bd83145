#pragma once

// Without Qt: the `mivo` command (src/app/launcher) calls the bus with libdbus alone.
namespace mivo::script_command_bus {

/// Where a running Mivo answers script commands and link hand-overs on the session bus.
inline constexpr char kServiceName[] = "app.mivo.Mivo";
inline constexpr char kPathName[] = "/app/mivo/Mivo";
inline constexpr char kInterfaceName[] = "app.mivo.Mivo";
/// Method names: Trigger(s kind, s parameter, s payload) and OpenUrls(as urls).
inline constexpr char kTriggerMethodName[] = "Trigger";
inline constexpr char kOpenUrlsMethodName[] = "OpenUrls";
/// Errors a refused call gets; the message is one English sentence for the caller.
inline constexpr char kRefusedErrorName[] = "app.mivo.Mivo.Error.Refused";
inline constexpr char kAccessDeniedErrorName[] = "app.mivo.Mivo.Error.AccessDenied";

} // namespace mivo::script_command_bus
