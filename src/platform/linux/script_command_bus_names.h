#pragma once

// Without Qt: the `mivo` command (src/app/launcher) calls the bus with libdbus alone.
namespace mivo::script_command_bus {

/// Where a running Mivo answers script commands and link hand-overs on the session bus.
inline constexpr char kServiceName[] = "app.mivo.Mivo";
inline constexpr char kPathName[] = "/app/mivo/Mivo";
inline constexpr char kInterfaceName[] = "app.mivo.Mivo";
/// Method names: Trigger(s kind, s parameter, s payload) -> (s status, s sentence),
/// OpenUrls(as urls) and ReportUnopenedUrls(u pastWaiting, u tooLong).
inline constexpr char kTriggerMethodName[] = "Trigger";
inline constexpr char kOpenUrlsMethodName[] = "OpenUrls";
inline constexpr char kReportUnopenedUrlsMethodName[] = "ReportUnopenedUrls";
/// What Trigger answers became of the command (`ScriptCommandOutcome::Status`); a caller that
/// reads no answer sees a plain reply, as before the answer was given.
inline constexpr char kStartedStatus[] = "started";
inline constexpr char kHeldStatus[] = "held";
inline constexpr char kNoSuchRuleStatus[] = "no-such-rule";
inline constexpr char kNotStartedStatus[] = "not-started";
/// Errors a refused call gets; the message is one English sentence for the caller.
inline constexpr char kRefusedErrorName[] = "app.mivo.Mivo.Error.Refused";
inline constexpr char kAccessDeniedErrorName[] = "app.mivo.Mivo.Error.AccessDenied";

} // namespace mivo::script_command_bus
