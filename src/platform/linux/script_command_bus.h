#pragma once

#include <QString>

namespace mivo::script_command_bus {

/// Where a running Mivo answers script commands and link hand-overs on the session bus.
inline const QString kService = QStringLiteral("app.mivo.Mivo");
inline const QString kPath = QStringLiteral("/app/mivo/Mivo");
inline const QString kInterface = QStringLiteral("app.mivo.Mivo");
/// Method names: Trigger(s kind, s parameter, s payload) and OpenUrls(as urls).
inline const QString kTriggerMethod = QStringLiteral("Trigger");
inline const QString kOpenUrlsMethod = QStringLiteral("OpenUrls");
/// Errors a refused call gets; the message is one English sentence for the caller.
inline const QString kRefusedError = QStringLiteral("app.mivo.Mivo.Error.Refused");
inline const QString kAccessDeniedError = QStringLiteral("app.mivo.Mivo.Error.AccessDenied");

} // namespace mivo::script_command_bus
