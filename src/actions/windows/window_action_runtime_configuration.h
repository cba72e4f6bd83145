#pragma once

#include "model/configurations/rule_window_target.h"
#include "model/document/rule_component_value.h"

#include <QString>
#include <optional>

namespace mivo {

/// What a window action does to each window it names.
enum class RuleWindowActionOperation { activate, toggleMinimize, setFullScreen, moveToScreen, close };

/// The operation's own parameters. `position` is read (and must be sound) for every window
/// action although none uses it yet; `screenID` is trimmed and never empty.
struct RuleWindowOperationRuntimeConfiguration {
    std::optional<RuleWindowPositionPreset> position;
    std::optional<QString> screenID;

    friend bool operator==(const RuleWindowOperationRuntimeConfiguration&,
                           const RuleWindowOperationRuntimeConfiguration&) = default;
};

/// The window target is missing or incomplete; the handler reports it as the missing "window"
/// parameter.
struct WindowActionRuntimeConfigurationError {
    friend bool operator==(const WindowActionRuntimeConfigurationError&,
                           const WindowActionRuntimeConfigurationError&) = default;
};

/// The typed configuration of a window action, read the same way for every operation.
struct WindowActionRuntimeConfiguration {
    RuleWindowTarget target;
    RuleWindowOperationRuntimeConfiguration operation;

    /// Reads "window", then "position", then "screen": the first fault wins. Throws
    /// WindowActionRuntimeConfigurationError for the target and RuleWindowActionError
    /// (`invalidParameter`) for the other two.
    static WindowActionRuntimeConfiguration fromConfiguration(const RuleComponentValue::Dictionary& values);
    static std::optional<RuleWindowPositionPreset> readPosition(const RuleComponentValue::Dictionary& values);
    static std::optional<QString> readScreenID(const RuleComponentValue::Dictionary& values);
    /// The check of one operation, before anything is resolved: moving needs a screen, and
    /// activating cannot target the focused-window variable. Throws RuleWindowActionError.
    static void validate(RuleWindowActionOperation operation,
                         const WindowActionRuntimeConfiguration& configuration);

    friend bool operator==(const WindowActionRuntimeConfiguration&,
                           const WindowActionRuntimeConfiguration&) = default;
};

} // namespace mivo
