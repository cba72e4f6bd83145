#pragma once

#include "model/document/rule_application_reference.h"
#include "platform/workspace.h"

#include <QCollator>
#include <QFuture>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

class Settings;

/// One application of the picker's list. Its identity (rows, highlight, scrolling) is `path`.
struct RuleInstalledApplication {
    QString name;
    std::optional<QString> bundleIdentifier;
    QString path;

    const QString& id() const { return path; }
    /// The reference a choice stores: all three fields (no identifier when it has none).
    RuleApplicationReference reference() const;
    /// Whether `reference` names this application: its trimmed path, else identifier, else name,
    /// equal ignoring case; blank parts are skipped, and a stage that differs does not decide.
    bool matches(const std::optional<RuleApplicationReference>& reference) const;
    /// An application made from a reference with a path: the trimmed path, the trimmed name or
    /// else the file name without its extension, the trimmed identifier. None without a path.
    static std::optional<RuleInstalledApplication> fromReference(const RuleApplicationReference& reference);

    friend bool operator==(const RuleInstalledApplication&, const RuleInstalledApplication&) = default;
};

/// How application names are ordered: the locale's collation, numbers by value, case
/// ignored. The C locale sorts as English (its own collator ignores numbers).
QCollator applicationNameCollator(const QLocale& locale = QLocale::system());
/// The installed applications as the picker lists them, by name under `collator` (stable).
QList<RuleInstalledApplication> sortedInstalledApplications(const QList<InstalledApplication>& installed,
                                                            const QCollator& collator);

/// The one discovery of the installed applications of the process: the workspace is asked
/// once, on the thread pool, the first time any catalogue loads; the list is kept for the life
/// of the process. Main thread.
class RuleApplicationDiscovery final : public QObject {
    Q_OBJECT
public:
    /// `workspace` must outlive the discovery.
    explicit RuleApplicationDiscovery(const Workspace& workspace, QObject* parent = nullptr);
    /// Waits for a running discovery, which reads the workspace.
    ~RuleApplicationDiscovery() override;

    const std::optional<QList<RuleInstalledApplication>>& cachedApplications() const { return m_cached; }
    bool isDiscovering() const { return m_running; }
    /// Starts the discovery unless it ran or runs; `discovered` follows.
    void start();
    /// How many discoveries were started (one at most).
    int discoveries() const { return m_discoveries; }

signals:
    void discovered(const QList<RuleInstalledApplication>& applications);

private:
    const Workspace& m_workspace;
    std::optional<QList<RuleInstalledApplication>> m_cached;
    QFuture<QList<RuleInstalledApplication>> m_future;
    bool m_running = false;
    int m_discoveries = 0;
};

/// What one picker knows of the installed applications: empty until asked to load, then the
/// shared list at once when the process has it, else loading until the discovery ends. Never
/// loads twice. Main thread.
class RuleApplicationCatalog final : public QObject {
    Q_OBJECT
public:
    explicit RuleApplicationCatalog(RuleApplicationDiscovery& discovery, QObject* parent = nullptr);

    const QList<RuleInstalledApplication>& applications() const { return m_applications; }
    bool isLoading() const { return m_isLoading; }
    bool hasLoaded() const { return m_hasLoaded; }

    void loadIfNeeded();

signals:
    /// `applications` or `isLoading` changed.
    void changed();

private:
    void publish(const QList<RuleInstalledApplication>& applications);

    RuleApplicationDiscovery& m_discovery;
    QList<RuleInstalledApplication> m_applications;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
};

/// The recently chosen applications a picker shows and updates.
struct RuleApplicationPickerRecents {
    std::function<QList<RuleApplicationReference>()> load;
    std::function<void(const RuleApplicationReference&)> remember;
    std::function<void(const RuleApplicationReference&)> remove;
};

/// The setting that holds the recents: UTF-8 JSON bytes of at most five references, newest first.
inline const QString kRecentApplicationsKey = QStringLiteral("recentApplications");
inline constexpr int kMaximumRecentApplications = 5;

/// Whether a reference has a non-blank path, identifier or name.
bool isRememberable(const RuleApplicationReference& reference);
/// Same trimmed path ignoring case, else same trimmed identifier, else same trimmed name.
bool isSameApplication(const RuleApplicationReference& first, const RuleApplicationReference& second);

/// The stored recents, at most five; anything but bytes of a JSON array of references reads
/// as none.
QList<RuleApplicationReference> loadRecentApplications(const Settings& settings);
/// Puts the reference first, removing its earlier entries; keeps five. A blank one changes nothing.
void rememberRecentApplication(Settings& settings, const RuleApplicationReference& reference);
/// Removes every entry of the application (the list is written back even when none was).
void removeRecentApplication(Settings& settings, const RuleApplicationReference& reference);
/// The three operations on `settings`, which must outlive the result.
RuleApplicationPickerRecents settingsRecentApplications(Settings& settings);

} // namespace mivo
