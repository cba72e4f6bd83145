#include "widgets/controls/outside_press_watch.h"

#include "platform/keyboard_monitor.h"

#include <QCursor>
#include <algorithm>

namespace mivo {

namespace {

/// A press of a button, not a turn of the wheel (4 to 7).
bool isButtonPress(int button) { return button < 4 || button > 7; }

} // namespace

OutsidePressWatch::OutsidePressWatch(KeyboardMonitor* presses, std::function<QPoint()> pointerPosition)
    : m_presses(presses)
    , m_pointerPosition(std::move(pointerPosition)) {}

OutsidePressWatch::~OutsidePressWatch() {
    if (m_presses != nullptr) {
        m_presses->stop();
    }
}

std::unique_ptr<OutsidePressWatch::Watching> OutsidePressWatch::watch(QWidget& window,
                                                                      std::function<void()> outside) {
    const quint64 id = ++m_nextID;
    m_entries.append({id, &window, std::move(outside)});
    if (m_presses != nullptr && m_entries.size() == 1) {
        [[maybe_unused]] auto starting = m_presses->start({}, [this](int button) { onPress(button); });
    }
    return std::unique_ptr<Watching>(new Watching(*this, id));
}

void OutsidePressWatch::end(quint64 id) {
    m_entries.removeIf([id](const Entry& entry) { return entry.id == id; });
    if (m_presses != nullptr && m_entries.isEmpty()) {
        m_presses->stop();
    }
}

void OutsidePressWatch::onPress(int button) {
    if (!isButtonPress(button)) {
        return;
    }
    const QPoint pointer = m_pointerPosition ? m_pointerPosition() : QCursor::pos();
    // A panel's answer may end its own watch or another's: each is looked up again first.
    const QList<Entry> watched = m_entries;
    for (const Entry& entry : watched) {
        const bool stillWatched = std::any_of(m_entries.begin(), m_entries.end(),
                                              [&entry](const Entry& other) { return other.id == entry.id; });
        if (stillWatched && entry.window && !entry.window->frameGeometry().contains(pointer)) {
            entry.outside();
        }
    }
}

} // namespace mivo
