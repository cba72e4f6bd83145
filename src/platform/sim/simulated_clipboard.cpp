#include "platform/sim/simulated_clipboard.h"

namespace mivo {

QCoro::Task<ClipboardText> SimulatedClipboard::readText() {
    if (m_unavailable) {
        co_return ClipboardText{ClipboardText::State::unavailable, {}};
    }
    if (!m_text) {
        co_return ClipboardText{ClipboardText::State::empty, {}};
    }
    co_return ClipboardText{ClipboardText::State::text, *m_text};
}

QCoro::Task<bool> SimulatedClipboard::writeText(QString text) {
    if (m_refusesWrites) {
        co_return false;
    }
    ++m_writes;
    copy(text);
    co_return true;
}

void SimulatedClipboard::copy(const QString& text) {
    m_text = text;
    emit changed();
}

void SimulatedClipboard::clear() {
    m_text.reset();
    emit changed();
}

} // namespace mivo
