#pragma once

#include "engine/configuration/rule_typed_configuration.h"
#include "engine/records/rule_logger_logged_value.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/document/rule_component_key.h"
#include "platform/cancellation_token.h"
#include "platform/rule_coded_error.h"

#include <qcoro/qcorotask.h>

namespace mivo {

/// Why a script action has no script to run; every case shares the code
/// "script_source_unavailable" and has a sentence of its own.
class RuleScriptSourceResolutionError final : public RuleCodedError {
public:
    enum class Case {
        invalidMode,
        emptyText,
        fileUnavailable,
        fileUnreadable,
        unsupportedFormat,
        fileTooLarge,
        invalidEncoding
    };
    explicit RuleScriptSourceResolutionError(Case kind);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// The largest script file read (1 MiB).
inline constexpr qint64 kScriptFileByteLimit = 1048576;

/// A script ready to run, with its size in UTF-8 bytes.
struct RuleResolvedScriptSource {
    QString text;
    qint64 byteCount = 0;
    friend bool operator==(const RuleResolvedScriptSource&, const RuleResolvedScriptSource&) = default;
};

/// What the script actions read from their typed configuration.
struct RuleScriptActionRuntimeConfiguration {
    RuleScriptSourceConfiguration source;
    /// The texts handed to the script as arguments.
    RuleTextComposition inputs;
    /// Seconds, 1 to 86400.
    double timeout = 0;
    bool stopsFlowWhenUnsuccessful = false;

    /// Read from "script" (any value; anything but a dictionary is an empty text script),
    /// "inputs" (absent: none), "timeout" (a number or integer from 1 to 86400) and
    /// "stopsFlowWhenUnsuccessful". A missing or unreadable one throws RuleActionExecutionError
    /// `missingRequiredParameter` for `componentKey` and "timeout", whichever value is at fault.
    static RuleScriptActionRuntimeConfiguration make(const RuleTypedConfiguration& configuration,
                                                     const RuleComponentKey& componentKey);
};

/// The script text of `source`: the stored text when it is not blank, or the contents of the
/// script file, which must have the format's extension, be at most 1 MiB and be UTF-8 text
/// that is not blank. The file is checked and read off the calling thread. Throws
/// RuleScriptSourceResolutionError, or CancellationError when `cancellation` fires before or
/// after the read.
QCoro::Task<RuleResolvedScriptSource> resolveScriptSource(RuleScriptSourceConfiguration source,
                                                          RuleScriptFileFormat format,
                                                          CancellationToken cancellation = {});

/// {"mode": "text-script" | "script-file" | "invalid", "byteCount": null}: how a script action
/// describes a source it could not resolve.
RuleLoggerLoggedValue scriptSourceLogDetails(RuleScriptSourceMode mode, bool hasValidMode);

} // namespace mivo
