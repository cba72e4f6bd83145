#pragma once

#include "model/document/rule_component_key.h"
#include "platform/rule_coded_error.h"
#include "shared/rule_system_permission_requirement.h"

#include <optional>

namespace mivo {

/// The coded error of every image action. Details hold "errorCode" (the code) and
/// "verification" ("output_not_produced"); a crop outside the source adds its six numbers.
class RuleImageActionError final : public RuleCodedError {
public:
    enum class Case {
        missingSource,
        permissionUnavailable,
        cropOutsideSource,
        sourceUnavailable,
        folderUnavailable,
        noMatchingImage,
        unreadableSource,
        invalidConfiguration,
        imageTooLarge,
        renderFailed,
        unsupportedFormat,
        fileWriteFailed,
    };

    /// Any case without values of its own.
    explicit RuleImageActionError(Case kind);

    static RuleImageActionError missingSource(RuleComponentKey componentKey);
    static RuleImageActionError permissionUnavailable(RuleSystemPermissionState state);
    static RuleImageActionError cropOutsideSource(qint64 requestedX, qint64 requestedY, qint64 requestedWidth,
                                                  qint64 requestedHeight, qint64 sourceWidth,
                                                  qint64 sourceHeight);

    Case kind() const noexcept { return m_kind; }
    /// The calling action's key, for `missingSource`.
    const std::optional<RuleComponentKey>& componentKey() const noexcept { return m_componentKey; }
    /// The state, for `permissionUnavailable`.
    const std::optional<RuleSystemPermissionState>& permission() const noexcept { return m_permission; }

private:
    RuleImageActionError(Case kind, QString message, QJsonObject extraDetails);

    Case m_kind;
    std::optional<RuleComponentKey> m_componentKey;
    std::optional<RuleSystemPermissionState> m_permission;
};

} // namespace mivo
