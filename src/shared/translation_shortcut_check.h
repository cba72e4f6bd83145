#pragma once

#include "platform/clock.h"
#include "platform/script_host.h"
#include "shared/rule_system_permission_requirement.h"

#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

/// Whether the Shortcut that text translation runs ("Mivo.TranslateText") is installed. The
/// answer is cached and checked again at most every 2 s; the permission cache reads it as the
/// state of the translation-Shortcut requirement. Where the system has no Shortcuts, the state
/// is `unsupported` and nothing is ever checked.
class TranslationShortcutCheck final {
public:
    static inline const QString kShortcutName = QStringLiteral("Mivo.TranslateText");
    static constexpr Clock::Duration kThrottle = std::chrono::seconds(2);
    /// A listing that takes longer counts as failed.
    static constexpr Clock::Duration kListingTimeout = std::chrono::seconds(10);

    /// `shortcutFiles`: where the Shortcut file is looked for, in order; by default the
    /// resources ":/Shortcut/Mivo.TranslateText.shortcut", then ":/Mivo.TranslateText.shortcut".
    TranslationShortcutCheck(ScriptHost& host, Clock& clock,
                             std::optional<QStringList> shortcutFiles = std::nullopt);
    ~TranslationShortcutCheck();

    /// Called when a check found another answer than the one before.
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    /// The cached state: `allowed` once a check found the Shortcut; `checking` before the first
    /// check and while one runs; `denied` after a check that did not find it. Thread-safe.
    RuleSystemPermissionStatus translationShortcutStatus() const;

    /// Checks again unless a check started less than 2 s ago. Main thread.
    QCoro::Task<void> refreshTranslationShortcutStatus();
    /// Asks the Shortcuts host for the user's Shortcuts. Main thread.
    QCoro::Task<bool> checkTranslationShortcutInstalled();
    /// Offers the Shortcut file to the user, then checks again. Does nothing without Shortcuts
    /// or without the file. Main thread.
    void installTranslationShortcut();
    /// Starts a refresh without waiting for it. Main thread.
    void startTranslationShortcutStatusRefresh();

    /// Whether a listing of the user's Shortcuts names the translation Shortcut.
    static bool listingContainsTranslationShortcut(const QString& listing);

private:
    ScriptHost& m_host;
    Clock& m_clock;
    QStringList m_shortcutFiles;
    std::function<void()> m_onChange;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    mutable QMutex m_mutex;
    std::optional<Clock::Duration> m_lastCheck;
    bool m_installed = false;
    bool m_checking = false;
};

/// Splits a tool's output into lines at every line break (LF, VT, FF, CR, NEL, LS, PS; CR LF
/// is one break), trimming white space and dropping empty lines.
QStringList nonEmptyTrimmedLines(const QString& text);

} // namespace mivo
