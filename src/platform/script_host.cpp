#include "platform/script_host.h"

namespace mivo {

ScriptHostUnsupportedError::ScriptHostUnsupportedError(Kind kind)
    : RuleCodedError(QStringLiteral("script_host_unsupported"),
                     kind == Kind::appleScript
                         ? QStringLiteral("AppleScript is not available on this system.")
                         : QStringLiteral("Shortcuts are not available on this system."),
                     {{QStringLiteral("host"), kind == Kind::appleScript ? QStringLiteral("appleScript")
                                                                         : QStringLiteral("shortcuts")}}) {}

} // namespace mivo
