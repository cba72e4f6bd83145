#include "platform/sim/simulated_keyboard_monitor.h"

#include "platform/key_codes.h"

#include <QTextBoundaryFinder>

namespace mivo {

QFuture<bool> SimulatedKeyboardMonitor::beginWatching() {
    ++m_starts;
    return QtFuture::makeReadyFuture(m_supported && !m_refused);
}

void SimulatedKeyboardMonitor::type(const QString& text, bool isSynthetic) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        start = end;
        ObservedKeyPress key;
        key.characters = character;
        key.isSynthetic = isSynthetic;
        if (const std::optional<quint32> keysym =
                character.size() == 1 && character[0].unicode() < 0x80
                    ? std::optional<quint32>(character[0].toLower().unicode())
                    : std::nullopt) {
            key.keyCode = KeyCodes::keyCode(*keysym);
        }
        if (character != character.toLower()) {
            key.modifiers = KeyModifier::shift;
        }
        deliverKeyPress(key);
    }
}

void SimulatedKeyboardMonitor::pressKey(quint16 keyCode, quint8 modifiers, bool isSynthetic) {
    ObservedKeyPress key;
    key.keyCode = keyCode;
    key.modifiers = modifiers;
    key.isSynthetic = isSynthetic;
    const std::optional<quint32> keysym = KeyCodes::keysym(keyCode);
    key.isFunctionKey = keysym && isFunctionKeysym(*keysym);
    deliverKeyPress(key);
}

} // namespace mivo
