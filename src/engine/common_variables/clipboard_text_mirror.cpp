#include "engine/common_variables/clipboard_text_mirror.h"

namespace mivo {

ClipboardTextMirror::ClipboardTextMirror(Clipboard* clipboard, QObject* parent)
    : QObject(parent)
    , m_clipboard(clipboard) {
    if (m_clipboard == nullptr) {
        m_settled->set();
        return;
    }
    connect(m_clipboard, &Clipboard::changed, this, &ClipboardTextMirror::scheduleRead);
    scheduleRead();
}

ClipboardTextMirror::~ClipboardTextMirror() {
    *m_alive = false;
    // Waiters resume with the text as it stands.
    m_settled->set();
}

QCoro::Task<QString> ClipboardTextMirror::currentText() {
    const std::shared_ptr<AsyncEvent> settled = m_settled;
    const std::shared_ptr<bool> alive = m_alive;
    co_await settled->wait();
    co_return *alive ? m_text : QString();
}

void ClipboardTextMirror::scheduleRead() {
    m_stale = true;
    if (m_settled->isSet()) {
        m_settled = std::make_shared<AsyncEvent>();
    }
    if (!m_reading) {
        [[maybe_unused]] auto running = readLoop();
    }
}

QCoro::Task<void> ClipboardTextMirror::readLoop() {
    const std::shared_ptr<bool> alive = m_alive;
    m_reading = true;
    while (m_stale) {
        m_stale = false;
        const ClipboardText read = co_await m_clipboard->readText();
        if (!*alive) {
            co_return;
        }
        m_text = read.state == ClipboardText::State::text ? read.text : QString();
    }
    m_reading = false;
    m_settled->set();
    emit settled();
}

} // namespace mivo
