#pragma once

#include "actions/system/system_action_support.h"

namespace mivo {

class InputSources;

/// Why the input source was not switched.
class SwitchInputMethodActionError final : public SystemActionError {
public:
    enum class Case { sourceUnavailable, selectionFailed };
    /// `status` is the selection's answer (`selectionFailed` only).
    SwitchInputMethodActionError(Case kind, const QString& sourceID, qint32 status = 0);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemSwitchInputMethod: makes the stored keyboard layout or input method the
/// current one; the desktop's acceptance is the confirmation.
class SwitchInputMethodActionHandler final : public RuleActionHandler {
public:
    /// A null `sources` lists nothing.
    explicit SwitchInputMethodActionHandler(InputSources* sources)
        : m_sources(sources) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    InputSources* m_sources;
};

} // namespace mivo
