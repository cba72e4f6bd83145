#pragma once

#include "platform/selected_text_reader.h"

#include <QDBusConnection>
#include <QFuture>
#include <optional>

namespace mivo {

/// The focused element's selection through AT-SPI, on the accessibility bus (at-spi2-core)
/// whose address the session bus gives (`org.a11y.Bus.GetAddress`). The bus is connected off
/// the main thread and kept; every question to it is asynchronous and bounded by the call
/// time-out, so an application that does not answer ends the read as no text. The application
/// is the one the registry lists whose bus connection belongs to the process; its focused
/// element is found by a walk that holds to its active window and to what shows, and is
/// bounded in depth and in elements. The walk waits (bounded) for the keys held on the keyboard
/// to come up: while a hotkey's key is down its grab holds the keyboard, and toolkits take the
/// focus from their windows for as long.
class AtspiSelectedTextReader final : public SelectedTextReader {
    Q_OBJECT
public:
    explicit AtspiSelectedTextReader(QObject* parent = nullptr);

    /// Handed over once the session bus is connected; until then reads find no text.
    void attachSessionBus(QDBusConnection bus);

    QCoro::Task<FocusedSelection> readFocusedSelection(qint64 processIdentifier) override;
    QString callName() const override;

private:
    QCoro::Task<std::optional<QDBusConnection>> accessibilityBus();
    std::optional<QDBusConnection> heldConnection() const;

    std::optional<QDBusConnection> m_session;
    std::optional<QDBusConnection> m_accessibility;
    /// A connection under way, which later reads join.
    std::optional<QFuture<std::optional<QDBusConnection>>> m_connecting;
    int m_connections = 0;
};

} // namespace mivo
