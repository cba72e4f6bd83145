#pragma once

#include "platform/input_sources.h"

#include <QMutex>

namespace mivo {

/// Input sources a test sets. Starts with none.
class SimulatedInputSources final : public InputSources {
public:
    SimulatedInputSources() = default;
    explicit SimulatedInputSources(QList<InputSourceDescription> sources);

    QList<InputSourceDescription> selectableInputSources() const override;

    void setInputSources(QList<InputSourceDescription> sources);

private:
    mutable QMutex m_mutex;
    QList<InputSourceDescription> m_sources;
};

} // namespace mivo
