#include "platform/sim/simulated_input_sources.h"

namespace mivo {

SimulatedInputSources::SimulatedInputSources(QList<InputSourceDescription> sources)
    : m_sources(std::move(sources)) {}

QList<InputSourceDescription> SimulatedInputSources::selectableInputSources() const {
    QMutexLocker lock(&m_mutex);
    return m_sources;
}

void SimulatedInputSources::setInputSources(QList<InputSourceDescription> sources) {
    QMutexLocker lock(&m_mutex);
    m_sources = std::move(sources);
}

} // namespace mivo
