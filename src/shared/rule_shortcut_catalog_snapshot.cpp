#include "shared/rule_shortcut_catalog_snapshot.h"

#include "platform/bounded_wait.h"
#include "shared/translation_shortcut_check.h"

#include <QCollator>
#include <algorithm>

namespace mivo {

RuleShortcutCatalogSnapshot RuleShortcutCatalogSnapshot::fromListing(const std::optional<QString>& listing) {
    RuleShortcutCatalogSnapshot snapshot;
    if (!listing) {
        snapshot.state = State::unavailable(kUnavailableMessage);
        return snapshot;
    }
    QStringList names = nonEmptyTrimmedLines(*listing);
    names.removeDuplicates();
    // The order a person expects: case-insensitive, numbers by value ("Step 2" before
    // "Step 10"), in the user's locale; names that compare equal keep a fixed order.
    QLocale locale;
    if (locale.language() == QLocale::C) {
        // The C locale collates by code point, which knows neither case nor numbers.
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    snapshot.names = std::move(names);
    snapshot.state = State::available();
    return snapshot;
}

RuleShortcutCatalog::RuleShortcutCatalog(ScriptHost& host, Clock& clock, NotificationHub& hub)
    : m_host(host)
    , m_clock(clock)
    , m_hub(hub) {}

RuleShortcutCatalog::~RuleShortcutCatalog() { *m_alive = false; }

QCoro::Task<RuleShortcutCatalogSnapshot> RuleShortcutCatalog::read() {
    CancellationSource listing;
    auto result = co_await awaitBounded<std::optional<QString>>(m_host.listShortcuts(listing.token()),
                                                                m_clock, kListingTimeout);
    // A listing past its bound is stopped and counts as failed.
    listing.cancel();
    if (result.end != WaitEnd::Completed || !result.value) {
        co_return RuleShortcutCatalogSnapshot::fromListing(std::nullopt);
    }
    co_return RuleShortcutCatalogSnapshot::fromListing(*result.value);
}

QCoro::Task<RuleShortcutCatalogSnapshot> RuleShortcutCatalog::load() {
    auto alive = m_alive;
    RuleShortcutCatalogSnapshot snapshot = co_await read();
    if (!*alive) {
        co_return snapshot;
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = !(snapshot == m_snapshot);
        m_snapshot = snapshot;
        if (changed) {
            ++m_revision;
        }
    }
    if (changed) {
        m_hub.post(kDidChangeNotification);
    }
    co_return snapshot;
}

RuleShortcutCatalogSnapshot RuleShortcutCatalog::cached() const {
    QMutexLocker lock(&m_mutex);
    return m_snapshot;
}

qint64 RuleShortcutCatalog::revision() const {
    QMutexLocker lock(&m_mutex);
    return m_revision;
}

} // namespace mivo
