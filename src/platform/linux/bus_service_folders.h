#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class Clock;
class FolderWatch;
class InotifyFolderWatcher;

/// The folders a session bus starts services from, as its configuration names them: each
/// `<servicedir>`, and for `<standard_session_servicedirs/>` $XDG_RUNTIME_DIR/dbus-1/services,
/// $XDG_DATA_HOME/dbus-1/services, each of $XDG_DATA_DIRS/dbus-1/services and
/// /usr/share/dbus-1/services, in that order and each once. `<include>` and `<includedir>` are
/// followed (relative paths from the including file's folder) to `kMaxIncludeDepth` levels and
/// `kMaxFiles` files of at most `kMaxFileBytes` each; what cannot be read adds nothing.
/// `environment` holds the bus's variables (XDG_*, HOME); `read` gives a file's text, none when
/// it cannot be read. Blocking when `read` is: never on the main thread.
struct BusConfiguration {
    static constexpr int kMaxIncludeDepth = 8;
    static constexpr int kMaxFiles = 64;
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    static QStringList serviceFolders(const QString& configurationFile,
                                      const QHash<QString, QString>& environment,
                                      const std::function<std::optional<QByteArray>(const QString&)>& read,
                                      const std::function<QStringList(const QString&)>& listFolder);
    /// The configuration file a bus daemon started with `arguments` (its command line) reads:
    /// --config-file's, the distribution's session configuration for --session or for any
    /// other program (a bus broker reads that one too).
    static QString configurationFile(const QStringList& arguments);
    /// The folders of the session bus whose daemon runs as `pid`, from its command line and
    /// environment under /proc; without a readable process, those of the distribution's session
    /// configuration under this process's environment. Blocking: never on the main thread.
    static QStringList serviceFoldersOfDaemon(std::optional<qint64> pid);
};

/// Watches the folders the session bus starts services from (inotify; a folder that does not
/// exist yet is followed from the nearest folder above it), so that a service installed or
/// removed while Mivo runs is seen: the bus has no signal for it. The folders are found without
/// a blocking call: the bus's process is asked for asynchronously and its configuration read on
/// the thread pool. After a change the bus is asked, asynchronously, to read its folders again
/// (it does so itself on such a change, but a question sent meanwhile could be answered from
/// the folders as they were), and `servicesChanged` follows its answer. Main thread.
class BusServiceFolders final : public QObject {
    Q_OBJECT
public:
    explicit BusServiceFolders(Clock& clock, QObject* parent = nullptr);
    ~BusServiceFolders() override;

    /// Finds and watches the folders of `bus` (once; a later call is ignored).
    void attachBus(QDBusConnection bus);
    /// The folders watched; empty until `watching`.
    const QStringList& folders() const { return m_folders; }

signals:
    /// The folders were found and are watched.
    void watching();
    /// A service folder changed and the bus has read its folders again: what it can start may
    /// differ, so whoever counts on a startable service asks the bus again.
    void servicesChanged();

private:
    QCoro::Task<void> findFolders(QDBusConnection bus);
    void folderChanged();
    QCoro::Task<void> askBusToReread();

    std::unique_ptr<InotifyFolderWatcher> m_watcher;
    std::optional<QDBusConnection> m_bus;
    QStringList m_folders;
    std::vector<std::unique_ptr<FolderWatch>> m_watches;
    enum class Asking { idle, asking, askingAgain };
    Asking m_asking = Asking::idle;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QCoro::Task<void> m_finding;
    QCoro::Task<void> m_rereading;
};

} // namespace mivo
