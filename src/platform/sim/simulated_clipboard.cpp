#include "platform/sim/simulated_clipboard.h"

namespace mivo {

QCoro::Task<ClipboardText> SimulatedClipboard::readText(ClipboardSelection selection,
                                                        std::chrono::milliseconds) {
    if (m_unavailable) {
        co_return ClipboardText{ClipboardText::State::unavailable, {}};
    }
    const std::optional<QString>& text =
        selection == ClipboardSelection::primary ? m_primary : m_contents.text;
    if (!text) {
        co_return ClipboardText{ClipboardText::State::empty, {}};
    }
    co_return ClipboardText{ClipboardText::State::text, *text};
}

QCoro::Task<std::optional<qint64>> SimulatedClipboard::selectionOwnerProcess(ClipboardSelection selection) {
    co_return selection == ClipboardSelection::primary ? m_primaryOwner : std::nullopt;
}

QCoro::Task<std::optional<ClipboardContents>> SimulatedClipboard::readContents() {
    if (m_unavailable) {
        co_return std::nullopt;
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return std::optional<ClipboardContents>(m_contents);
}

QCoro::Task<std::optional<QByteArray>> SimulatedClipboard::readPNG() {
    if (m_unavailable || m_contents.imageExtension != u"png") {
        co_return std::nullopt;
    }
    co_return std::optional<QByteArray>(m_contents.imageData);
}

void SimulatedClipboard::replace(ClipboardContents contents) {
    m_contents = std::move(contents);
    ++m_changeCount;
    emit changed();
}

void SimulatedClipboard::copyContents(const ClipboardContents& contents) { replace(contents); }

QCoro::Task<bool> SimulatedClipboard::writeText(QString text) {
    if (m_refusesWrites) {
        co_return false;
    }
    ++m_writes;
    ClipboardContents contents;
    contents.text = m_overwrite.value_or(text);
    replace(std::move(contents));
    co_return true;
}

QCoro::Task<qint64> SimulatedClipboard::clear() {
    replace({});
    co_return m_changeCount;
}

QCoro::Task<bool> SimulatedClipboard::writePNG(QByteArray png) {
    if (m_refusesWrites) {
        co_return false;
    }
    ++m_writes;
    if (m_overwrite) {
        copy(*m_overwrite);
    } else {
        copyPNG(png);
    }
    co_return true;
}

ClipboardCallNames SimulatedClipboard::callNames() const {
    return {QStringLiteral("NSPasteboard"), QStringLiteral("CGEvent + NSPasteboard")};
}

void SimulatedClipboard::copy(const QString& text) {
    ClipboardContents contents;
    contents.text = text;
    replace(std::move(contents));
}

void SimulatedClipboard::copyPNG(const QByteArray& png) {
    ClipboardContents contents;
    contents.hasImage = true;
    contents.imageData = png;
    contents.imageExtension = QStringLiteral("png");
    replace(std::move(contents));
}

} // namespace mivo
