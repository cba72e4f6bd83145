#include "platform/sim/simulated_input_sources.h"

#include <algorithm>

namespace mivo {

SimulatedInputSources::SimulatedInputSources(QList<InputSourceDescription> sources)
    : m_sources(std::move(sources)) {}

QList<InputSourceDescription> SimulatedInputSources::selectableInputSources() const {
    QMutexLocker lock(&m_mutex);
    return m_sources;
}

QCoro::Task<qint32> SimulatedInputSources::selectInputSource(QString id) {
    QMutexLocker lock(&m_mutex);
    const bool listed = std::any_of(m_sources.cbegin(), m_sources.cend(),
                                    [&](const InputSourceDescription& source) { return source.id == id; });
    if (!listed) {
        co_return sourceNotFound;
    }
    if (m_selectionStatus == selectionAccepted) {
        m_selected = id;
    }
    co_return m_selectionStatus;
}

QString SimulatedInputSources::selectedInputSource() const {
    QMutexLocker lock(&m_mutex);
    return m_selected;
}

void SimulatedInputSources::setSelectionStatus(qint32 status) {
    QMutexLocker lock(&m_mutex);
    m_selectionStatus = status;
}

void SimulatedInputSources::setInputSources(QList<InputSourceDescription> sources) {
    QMutexLocker lock(&m_mutex);
    m_sources = std::move(sources);
}

} // namespace mivo
