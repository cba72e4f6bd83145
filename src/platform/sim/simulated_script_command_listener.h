#pragma once

#include "platform/script_command_listener.h"

#include <memory>

namespace mivo {

/// A listener that tests call as other programs would: the same checks as the bus listener,
/// without a bus. The name claim answers what the test set (obtained unless told otherwise).
class SimulatedScriptCommandListener final : public ScriptCommandListener {
    Q_OBJECT
public:
    using ScriptCommandListener::ScriptCommandListener;

    QCoro::Task<NameClaim> claimName(std::chrono::milliseconds bound = std::chrono::seconds(10)) override;

    void setNameClaim(NameClaim claim) { m_claim = claim; }
    /// How many times the name was claimed.
    int claimCount() const { return m_claims; }

    /// A call from another program of the same user; the refusal, or nothing when accepted.
    std::optional<QString> send(const QString& kindName, const QString& parameter,
                                const QString& payloadText = {},
                                std::optional<qint64> callerProcessID = std::nullopt);
    /// A link hand-over; the refusal, or nothing when accepted.
    std::optional<QString> openUrls(const QStringList& urls);
    /// What the caller of each accepted command was answered, in the order the answers came.
    const QList<ScriptCommandOutcome>& outcomes() const { return *m_outcomes; }

private:
    QCoro::Task<void> answer(ScriptCommand command);

    std::shared_ptr<QList<ScriptCommandOutcome>> m_outcomes = std::make_shared<QList<ScriptCommandOutcome>>();
    NameClaim m_claim = NameClaim::obtained;
    int m_claims = 0;
};

} // namespace mivo
