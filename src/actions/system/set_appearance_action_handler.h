#pragma once

#include "actions/system/system_action_support.h"

#include <functional>

namespace mivo {

class Appearance;

/// Why the appearance was not switched.
class SetAppearanceActionError final : public SystemActionError {
public:
    enum class Case { invalidAppearance, requestFailed, verificationMismatch };
    SetAppearanceActionError(Case kind, QString appearance, RuleLoggerDetails details);
    Case kind() const noexcept { return m_kind; }
    const QString& appearance() const noexcept { return m_appearance; }

private:
    Case m_kind;
    QString m_appearance;
};

/// ActionKeys::systemSetSystemAppearance: switches the desktop between "light" and "dark"
/// unless it already shows the requested one, then reads it back once.
class SetAppearanceActionHandler final : public RuleActionHandler {
public:
    /// Asks for "light" or "dark" and answers the request's log details.
    using RequestAppearanceChange = std::function<QCoro::Task<RuleLoggerDetails>(QString, CancellationToken)>;
    /// "dark" or "light".
    using CurrentAppearance = std::function<QString()>;

    static constexpr std::chrono::seconds kProcessTimeout{10};
    static constexpr std::chrono::seconds kSettleTimeout{1};

    SetAppearanceActionHandler(RequestAppearanceChange request, CurrentAppearance current)
        : m_request(std::move(request))
        , m_current(std::move(current)) {}

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    static RuleLoggerDetails baseDetails(const QString& appearance);
    /// The production request: `appearance`'s own request, bounded by `kProcessTimeout`
    /// (`RuleActionProcessTimeout` past it) and answered once `appearance` shows the value (at
    /// most 1 s later).
    static RequestAppearanceChange requestThroughAppearance(Appearance& appearance, Clock& clock);
    static CurrentAppearance currentOf(const Appearance& appearance);

private:
    RequestAppearanceChange m_request;
    CurrentAppearance m_current;
};

} // namespace mivo
