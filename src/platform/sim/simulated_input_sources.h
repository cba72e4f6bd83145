#pragma once

#include "platform/input_sources.h"

#include <QMutex>
#include <atomic>

namespace mivo {

/// Input sources a test sets. Starts with none.
class SimulatedInputSources final : public InputSources {
public:
    SimulatedInputSources() = default;
    explicit SimulatedInputSources(QList<InputSourceDescription> sources);

    QList<InputSourceDescription> selectableInputSources() const override;
    /// Accepts a listed source unless a refusal status was set; records what was selected.
    QCoro::Task<InputSourceSelection> selectInputSource(QString id) override;
    QString selectionAPI() const override { return QStringLiteral("SimulatedInputSources.select"); }

    void setInputSources(QList<InputSourceDescription> sources);
    bool hasListed() const override { return m_listed; }
    /// Whether the list counts as complete; true unless set otherwise.
    void setListed(bool listed) { m_listed = listed; }
    /// The identifier of the last accepted selection; empty before the first.
    QString selectedInputSource() const;
    /// The status every selection of a listed source answers from now on; 0 accepts.
    void setSelectionStatus(qint32 status);
    /// The keyboard layout check an accepted selection reports from now on (none: the sources
    /// stand for no X layout); one not applied turns the status into `layoutNotSet`.
    void setLayoutCheck(std::optional<KeyboardLayoutCheck> check);

private:
    mutable QMutex m_mutex;
    QList<InputSourceDescription> m_sources;
    QString m_selected;
    qint32 m_selectionStatus = selectionAccepted;
    std::optional<KeyboardLayoutCheck> m_layoutCheck;
    std::atomic<bool> m_listed{true};
};

} // namespace mivo
