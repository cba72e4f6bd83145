#pragma once

#include "platform/input_injector.h"

#include <QList>

namespace mivo {

/// Types through XTest on a connection of its own, off the main thread. Each character goes
/// through a spare key code (one without keysyms) that is given the character's keysym for
/// the moment it is pressed, so any character types whatever the layout; the spare codes get
/// their empty mapping back afterwards. Calls run one after the other.
class XTestInputInjector final : public InputInjector {
public:
    QCoro::Task<void> typeText(QString text) override;
    /// Through the key code that carries the key's keysym now; the mapping is left alone.
    QCoro::Task<void> pressKey(quint16 keyCode, int times) override;

    /// The keysyms that type `text`: Latin-1 characters as themselves, others as Unicode
    /// keysyms, line feeds (and lone carriage returns) as Return, tabs as Tab. Other control
    /// characters type nothing.
    static QList<quint32> keysymsForText(const QString& text);
};

} // namespace mivo
