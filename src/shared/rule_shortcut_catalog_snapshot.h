#pragma once

#include "platform/clock.h"
#include "platform/notification_hub.h"
#include "platform/script_host.h"

#include <QMutex>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The user's Shortcut names as last read.
struct RuleShortcutCatalogSnapshot {
    enum class Kind {
        unavailable, ///< Reading the list failed; `message` says so.
        checking,    ///< No list has been read yet.
        available,   ///< `names` is the list read last.
    };
    struct State {
        Kind kind = Kind::checking;
        QString message; ///< Only for `unavailable`.

        static State unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
        static State checking() { return {Kind::checking, {}}; }
        static State available() { return {Kind::available, {}}; }
        friend bool operator==(const State&, const State&) = default;
    };

    static inline const QString kUnavailableMessage = QStringLiteral("Shortcuts could not be checked.");

    QStringList names; ///< Trimmed, not empty, no two equal, in the locale's natural order.
    State state;

    friend bool operator==(const RuleShortcutCatalogSnapshot&, const RuleShortcutCatalogSnapshot&) = default;

    /// The snapshot of a listing: none (the listing failed) gives `unavailable`.
    static RuleShortcutCatalogSnapshot fromListing(const std::optional<QString>& listing);
};

/// The process's one list of the user's Shortcuts, read from the Shortcuts host on demand and
/// stored with a revision that grows with every change. Each change is announced with
/// "shortcutCatalogDidChange". `cached` and `revision` may be called from any thread; the rest
/// on the main thread.
class RuleShortcutCatalog final {
public:
    static inline const QString kDidChangeNotification = QStringLiteral("shortcutCatalogDidChange");
    /// A listing that takes longer counts as failed.
    static constexpr Clock::Duration kListingTimeout = std::chrono::seconds(10);

    RuleShortcutCatalog(ScriptHost& host, Clock& clock, NotificationHub& hub);
    ~RuleShortcutCatalog();

    /// Reads the list now.
    QCoro::Task<RuleShortcutCatalogSnapshot> read();
    /// Reads the list, stores it and announces a change.
    QCoro::Task<RuleShortcutCatalogSnapshot> load();
    RuleShortcutCatalogSnapshot cached() const;
    qint64 revision() const;

private:
    ScriptHost& m_host;
    Clock& m_clock;
    NotificationHub& m_hub;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    mutable QMutex m_mutex;
    RuleShortcutCatalogSnapshot m_snapshot;
    qint64 m_revision = 0;
};

} // namespace mivo
