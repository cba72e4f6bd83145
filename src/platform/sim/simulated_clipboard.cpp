#include "platform/sim/simulated_clipboard.h"

namespace mivo {

QCoro::Task<ClipboardText> SimulatedClipboard::readText() {
    if (m_unavailable) {
        co_return ClipboardText{ClipboardText::State::unavailable, {}};
    }
    if (!m_contents.text) {
        co_return ClipboardText{ClipboardText::State::empty, {}};
    }
    co_return ClipboardText{ClipboardText::State::text, *m_contents.text};
}

QCoro::Task<std::optional<ClipboardContents>> SimulatedClipboard::readContents() {
    if (m_unavailable) {
        co_return std::nullopt;
    }
    co_return m_contents;
}

void SimulatedClipboard::copyContents(const ClipboardContents& contents) {
    m_contents = contents;
    emit changed();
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
    m_contents = ClipboardContents{};
    m_contents.text = text;
    emit changed();
}

void SimulatedClipboard::clear() {
    m_contents = ClipboardContents{};
    emit changed();
}

} // namespace mivo
