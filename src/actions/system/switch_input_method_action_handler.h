#pragma once

#include "actions/system/system_action_support.h"

namespace mivo {

class InputSources;
struct KeyboardLayoutCheck;

/// Why the input source was not switched.
class SwitchInputMethodActionError final : public SystemActionError {
public:
    /// `layoutNotSet`: the desktop took the selection, but the X keyboard layout the source
    /// stands for could not be set; its code is the one of `selectionFailed`.
    enum class Case { sourceUnavailable, selectionFailed, layoutNotSet };
    /// `status` is the selection's answer (`selectionFailed` and `layoutNotSet`), `api` the call
    /// named in the details, `layout` what was set and read back (`layoutNotSet`).
    SwitchInputMethodActionError(Case kind, const QString& sourceID, const QString& api, qint32 status = 0,
                                 const KeyboardLayoutCheck* layout = nullptr);
    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// ActionKeys::systemSwitchInputMethod: makes the stored keyboard layout or input method the
/// current one; the desktop's acceptance is the confirmation, and for a source that stands for
/// an X keyboard layout the layout the keymap reads back.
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
