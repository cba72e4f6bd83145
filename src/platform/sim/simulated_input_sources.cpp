#include "platform/sim/simulated_input_sources.h"

#include <algorithm>

namespace mivo {

SimulatedInputSources::SimulatedInputSources(QList<InputSourceDescription> sources)
    : m_sources(std::move(sources)) {}

QList<InputSourceDescription> SimulatedInputSources::selectableInputSources() const {
    QMutexLocker lock(&m_mutex);
    return m_sources;
}

QCoro::Task<InputSourceSelection> SimulatedInputSources::selectInputSource(QString id) {
    QMutexLocker lock(&m_mutex);
    const bool listed = std::any_of(m_sources.cbegin(), m_sources.cend(),
                                    [&](const InputSourceDescription& source) { return source.id == id; });
    if (!listed) {
        co_return InputSourceSelection{sourceNotFound, selectionAPI(), std::nullopt};
    }
    if (m_selectionStatus != selectionAccepted) {
        co_return InputSourceSelection{m_selectionStatus, selectionAPI(), std::nullopt};
    }
    m_selected = id;
    const qint32 status = m_layoutCheck && !m_layoutCheck->applied ? layoutNotSet : selectionAccepted;
    co_return InputSourceSelection{status, selectionAPI(), m_layoutCheck};
}

void SimulatedInputSources::setLayoutCheck(std::optional<KeyboardLayoutCheck> check) {
    QMutexLocker lock(&m_mutex);
    m_layoutCheck = std::move(check);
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
