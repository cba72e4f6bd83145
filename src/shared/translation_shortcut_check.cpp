#include "shared/translation_shortcut_check.h"

#include "platform/bounded_wait.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace mivo {

QStringList nonEmptyTrimmedLines(const QString& text) {
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString& piece : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

TranslationShortcutCheck::TranslationShortcutCheck(ScriptHost& host, Clock& clock,
                                                   std::optional<QStringList> shortcutFiles)
    : m_host(host)
    , m_clock(clock)
    , m_shortcutFiles(
          shortcutFiles.value_or(QStringList{QStringLiteral(":/Shortcut/Mivo.TranslateText.shortcut"),
                                             QStringLiteral(":/Mivo.TranslateText.shortcut")})) {}

TranslationShortcutCheck::~TranslationShortcutCheck() { *m_alive = false; }

RuleSystemPermissionStatus TranslationShortcutCheck::translationShortcutStatus() const {
    if (!m_host.canRunShortcuts()) {
        return RuleSystemPermissionStatus::unsupported;
    }
    QMutexLocker lock(&m_mutex);
    if (m_installed) {
        return RuleSystemPermissionStatus::allowed;
    }
    if (!m_lastCheck || m_checking) {
        return RuleSystemPermissionStatus::checking;
    }
    return RuleSystemPermissionStatus::denied;
}

QCoro::Task<void> TranslationShortcutCheck::refreshTranslationShortcutStatus() {
    if (!m_host.canRunShortcuts()) {
        co_return;
    }
    auto alive = m_alive;
    {
        QMutexLocker lock(&m_mutex);
        // The continuous clock never goes back, so a wall clock set back cannot stop the
        // checks for as long as it was moved.
        const auto now = m_clock.continuousNow();
        if (m_lastCheck && now - *m_lastCheck < kThrottle) {
            co_return;
        }
        m_lastCheck = now;
        m_checking = true;
    }
    const bool installed = co_await checkTranslationShortcutInstalled();
    if (!*alive) {
        co_return;
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        m_checking = false;
        changed = m_installed != installed;
        m_installed = installed;
    }
    if (changed && m_onChange) {
        m_onChange();
    }
}

QCoro::Task<bool> TranslationShortcutCheck::checkTranslationShortcutInstalled() {
    CancellationSource listing;
    auto result = co_await awaitBounded<std::optional<QString>>(m_host.listShortcuts(listing.token()),
                                                                m_clock, kListingTimeout);
    // A listing past its bound is stopped and counts as failed.
    listing.cancel();
    if (result.end != WaitEnd::Completed || !result.value || !*result.value) {
        co_return false;
    }
    co_return listingContainsTranslationShortcut(**result.value);
}

bool TranslationShortcutCheck::listingContainsTranslationShortcut(const QString& listing) {
    return nonEmptyTrimmedLines(listing).contains(kShortcutName);
}

void TranslationShortcutCheck::installTranslationShortcut() {
    if (!m_host.canRunShortcuts()) {
        return;
    }
    QString file;
    for (const QString& candidate : m_shortcutFiles) {
        if (QFileInfo(candidate).isFile()) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty()) {
        return;
    }
    auto install = [](TranslationShortcutCheck* self, QString path,
                      std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        co_await self->m_host.importShortcut(path);
        if (*alive) {
            self->startTranslationShortcutStatusRefresh();
        }
    };
    [[maybe_unused]] auto running = install(this, file, m_alive);
}

void TranslationShortcutCheck::startTranslationShortcutStatusRefresh() {
    [[maybe_unused]] auto running = refreshTranslationShortcutStatus();
}

} // namespace mivo
