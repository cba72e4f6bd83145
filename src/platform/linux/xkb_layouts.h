#pragma once

#include "platform/input_sources.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <memory>

class QSocketNotifier;

namespace mivo {

/// The keyboard layouts (XKB groups) of the X display, kept current from XKB's own keyboard
/// change events. Identifiers are "xkb:" and the layout as the rules name it ("xkb:us",
/// "xkb:de(nodeadkeys)"); names are the groups' names ("English (US)"). Main thread only.
///
/// Without a display or without the XKB extension it lists nothing.
class XkbLayouts final : public QObject {
    Q_OBJECT

public:
    /// How long `setLayout` lets setxkbmap run.
    static constexpr std::chrono::milliseconds kSetLayoutBound{5000};

    /// Connects to $DISPLAY and reads the layouts in the background.
    explicit XkbLayouts(QObject* parent = nullptr);
    ~XkbLayouts() override;

    /// The layouts in group order; empty until the first reading arrived.
    QList<InputSourceDescription> layouts() const { return m_layouts; }
    /// Whether the first reading arrived, or there is nothing to read (no display, no XKB).
    bool hasAnswered() const { return m_answered; }

    /// Locks the group of the layout with this identifier; the answer comes once the X server
    /// has taken or refused the request.
    QCoro::Task<qint32> select(QString id);

    /// Makes `layout` with `variant` (empty: none) the display's one keyboard layout, as IBus's
    /// own switch does, keeping the keymap's rules, model and options: setxkbmap as a child,
    /// bounded by `kSetLayoutBound`. Then reads the keymap's names back from the root window's
    /// _XKB_RULES_NAMES (off the main thread) and says whether they name the layout first.
    /// Names that are not plain layout names are refused without a call.
    QCoro::Task<KeyboardLayoutCheck> setLayout(QString layout, QString variant);

signals:
    /// The list changed, or the first reading arrived.
    void layoutsChanged();

private:
    struct Connection;

    void onReadable();
    void refresh();

    std::shared_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr;
    QList<InputSourceDescription> m_layouts;
    quint64 m_generation = 0;
    bool m_answered = false;
};

} // namespace mivo
