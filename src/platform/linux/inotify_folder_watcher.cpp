#include "platform/linux/inotify_folder_watcher.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFolders, "mivo.platform.folders")

namespace mivo {

namespace {

using namespace std::chrono_literals;

constexpr auto kLatency = 200ms;
// One mask for every watch: inotify keeps one mask per inode and descriptor, and a folder on
// the way to one watched folder may itself be a watched folder.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
constexpr uint32_t kItemEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The links one path may pass through, as the kernel allows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;
// Walks of a path that keeps changing while it is watched, before the last one is kept.
constexpr int kMaxRounds = 16;

/// The way to the folder a path names now.
struct Way {
    /// Each folder looked into on the way, links resolved, with the name looked up in it.
    QList<std::pair<QString, QString>> lookups;
    /// The directory the path names, links resolved; empty when there is none.
    QString folder;
    /// Its device and inode.
    std::optional<std::pair<dev_t, ino_t>> identity;

    friend bool operator==(const Way&, const Way&) = default;
};

QString childOf(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? u'/' + name : folder + u'/' + name;
}

std::optional<QString> linkTarget(const QByteArray& path) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink(path.constData(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray(buffer.data(), static_cast<qsizetype>(length)));
}

/// Walks `path` (absolute, clean) one name at a time, reading links itself, as the kernel
/// does: each folder it looks into is one whose entries can change what the path names.
Way walk(const QString& path) {
    Way way;
    QStringList pending = path.split(u'/', Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String(".")) {
            continue;
        }
        if (name == QLatin1String("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        way.lookups.append({current, name});
        const QString next = childOf(current, name);
        const QByteArray encoded = QFile::encodeName(next);
        struct stat status {};
        if (::lstat(encoded.constData(), &status) != 0) {
            return way;
        }
        if (S_ISLNK(status.st_mode)) {
            const auto target = ++links <= kMaxLinks ? linkTarget(encoded) : std::nullopt;
            if (!target) {
                return way;
            }
            if (target->startsWith(u'/')) {
                current = QStringLiteral("/");
            }
            pending = target->split(u'/', Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            return way;
        }
        current = next;
    }
    struct stat status {};
    if (::stat(QFile::encodeName(current).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
        way.folder = current;
        way.identity = std::pair(status.st_dev, status.st_ino);
    }
    return way;
}

} // namespace

class InotifyFolderWatcher::Watch final : public FolderWatch {
public:
    Watch(InotifyFolderWatcher& owner, QString path, std::function<void()> activity)
        : m_owner(&owner)
        , m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        , m_activity(std::move(activity)) {
        m_owner->m_watches.append(this);
    }
    ~Watch() override {
        if (m_owner != nullptr) {
            for (const int descriptor : descriptors()) {
                m_owner->dropWatch(descriptor, this);
            }
            m_owner->m_watches.removeOne(this);
        }
    }

    /// False, with nothing watched, when the folder at the path cannot be watched for another
    /// cause than its permissions (the watch limit), or nothing on the way can be.
    bool start() {
        settle();
        m_lastFolder = m_folder;
        if (m_folderError != 0 || (m_descriptor < 0 && m_lookups.isEmpty())) {
            for (const int descriptor : descriptors()) {
                m_owner->dropWatch(descriptor, this);
            }
            m_lookups.clear();
            m_descriptor = -1;
            qCInfo(lcFolders) << "Cannot follow the watched folder" << m_path;
            return false;
        }
        return true;
    }
    void detach() { m_owner = nullptr; }

    void handle(const inotify_event& event) {
        const bool aboutItself = event.len == 0;
        bool walkAgain = false;
        if (event.wd == m_descriptor) {
            if (!aboutItself) {
                if ((event.mask & kItemEvents) != 0) {
                    announce();
                }
            } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                m_folderWent = true;
                walkAgain = true;
            } else if ((event.mask & IN_UNMOUNT) != 0) {
                walkAgain = true;
            } else if ((event.mask & IN_ATTRIB) != 0) {
                // Its permissions may have changed: whether it can be listed is asked anew.
                announce();
            }
        }
        if (const auto found = m_lookups.constFind(event.wd); found != m_lookups.cend()) {
            const QString name = aboutItself ? QString() : QFile::decodeName(event.name);
            walkAgain =
                walkAgain || (aboutItself ? (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0
                                          : found->contains(name));
            if (event.wd == m_entry.first && name == m_entry.second && (event.mask & kItemEvents) != 0) {
                // The folder's own entry: it went from here (and another may have been made),
                // where a folder elsewhere, or mounted over it, leaves the entry as it is.
                m_folderWent = true;
            }
        }
        if (walkAgain) {
            refresh();
        }
    }

    /// The kernel ended `descriptor` (its folder went or was unmounted): nobody may remove it.
    void ended(int descriptor) {
        m_lookups.remove(descriptor);
        if (m_descriptor == descriptor) {
            m_descriptor = -1;
        }
        refresh();
    }

    /// Events were lost: the path is walked again and its folder listed again.
    void overflowed() {
        refresh();
        announce();
    }

    /// Walks the path again and watches the way it takes now; announces the folder when
    /// another one, or none, stands at the path, or it can be read where it could not, or the
    /// other way round.
    void refresh() {
        const auto before = m_identity;
        const bool wasReadable = m_descriptor >= 0;
        settle();
        const bool went = std::exchange(m_folderWent, false);
        if (went || m_identity != before) {
            if (!m_identity) {
                if (before) {
                    ++m_departures;
                }
            } else if (m_folder != m_lastFolder || (before && !went)) {
                // A folder that was there before: elsewhere (a link made or retargeted), or
                // over the one here (a drive mounted).
                ++m_replacements;
            } else if (before) {
                // Made again here before the old one's going was seen.
                ++m_departures;
            }
            announce();
        } else if ((m_descriptor >= 0) != wasReadable) {
            announce();
        }
        if (m_identity && m_descriptor < 0 && (wasReadable || before != m_identity)) {
            qCInfo(lcFolders) << "The watched folder" << m_path << "cannot be read";
        }
        if (m_identity) {
            m_lastFolder = m_folder;
        }
    }

private:
    QSet<int> descriptors() const {
        QSet<int> all(m_lookups.keyBegin(), m_lookups.keyEnd());
        if (m_descriptor >= 0) {
            all.insert(m_descriptor);
        }
        return all;
    }

    /// Watches every folder on the way to the path and the folder it names, until a walk made
    /// while they are watched takes the same way: a change from then on comes as an event.
    void settle() {
        const QSet<int> held = descriptors();
        QSet<int> added;
        Way way;
        QHash<int, QSet<QString>> lookups;
        int descriptor = -1;
        int folderError = 0;
        std::pair<int, QString> entry{-1, QString()};
        for (int round = 0; round < kMaxRounds; ++round) {
            way = walk(m_path);
            lookups.clear();
            descriptor = -1;
            folderError = 0;
            entry = {-1, QString()};
            for (const auto& [folder, name] : std::as_const(way.lookups)) {
                // A folder on the way that cannot be read is not watched; the one above it
                // still tells when its permissions change.
                const int watched = m_owner->addWatch(folder, this);
                if (watched >= 0) {
                    lookups[watched].insert(name);
                    added.insert(watched);
                }
                entry = {watched, name};
            }
            if (!way.folder.isEmpty()) {
                int error = 0;
                descriptor = m_owner->addWatch(way.folder, this, &error);
                if (descriptor >= 0) {
                    added.insert(descriptor);
                } else if (error != EACCES) {
                    folderError = error;
                }
            }
            if (walk(m_path) == way) {
                break;
            }
        }
        m_lookups = std::move(lookups);
        m_descriptor = descriptor;
        m_folderError = folderError;
        m_identity = way.identity;
        m_folder = way.folder;
        m_entry = way.folder.isEmpty() ? std::pair(-1, QString()) : entry;
        const QSet<int> kept = descriptors();
        for (const int old : held + added) {
            if (!kept.contains(old)) {
                m_owner->dropWatch(old, this);
            }
        }
    }

    // The first event at once, then at most one call per latency window.
    void announce() {
        if (m_latency.isActive()) {
            m_pending = true;
            return;
        }
        m_activity();
        m_latency = m_owner->m_clock.startTimer(kLatency, [this] { windowEnded(); });
    }
    void windowEnded() {
        if (!std::exchange(m_pending, false)) {
            return;
        }
        m_activity();
        m_latency = m_owner->m_clock.startTimer(kLatency, [this] { windowEnded(); });
    }

    InotifyFolderWatcher* m_owner;
    QString m_path;
    std::function<void()> m_activity;
    /// The descriptors of the folders on the way, each with the names that lead on from it.
    QHash<int, QSet<QString>> m_lookups;
    /// The folder the path names; -1 while there is none, or it cannot be read.
    int m_descriptor = -1;
    /// Why the folder at the path is not watched, when not for its permissions.
    int m_folderError = 0;
    /// The device and inode of the directory the path names; none while there is none.
    std::optional<std::pair<dev_t, ino_t>> m_identity;
    /// Where that directory is, links resolved; and where the last one was.
    QString m_folder;
    QString m_lastFolder;
    /// The descriptor of the folder holding the last entry on the way, the folder's own, and
    /// that entry's name; -1 while the path names no folder.
    std::pair<int, QString> m_entry{-1, QString()};
    /// Set when the watched folder, or its entry, was deleted or moved, until the path is
    /// walked again.
    bool m_folderWent = false;
    bool m_pending = false;
    ClockTimer m_latency;
};

InotifyFolderWatcher::InotifyFolderWatcher(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcFolders) << "Folder changes go unnoticed: inotify is unavailable:" << strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyFolderWatcher::readEvents);
    // The mount table tells of each change as POLLPRI on its open descriptor; nothing is read.
    m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mounts < 0) {
        qCWarning(lcFolders)
            << "Drives mounted on watched folders go unnoticed: the mount table is unavailable:"
            << strerror(errno);
        return;
    }
    m_mountNotifier = new QSocketNotifier(m_mounts, QSocketNotifier::Exception, this);
    connect(m_mountNotifier, &QSocketNotifier::activated, this, &InotifyFolderWatcher::mountsChanged);
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    for (Watch* watch : std::as_const(m_watches)) {
        watch->detach();
    }
    delete m_mountNotifier;
    if (m_mounts >= 0) {
        ::close(m_mounts);
    }
    delete m_notifier;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::unique_ptr<FolderWatch> InotifyFolderWatcher::watch(const QString& path,
                                                         std::function<void()> activity) {
    if (m_fd < 0) {
        return nullptr;
    }
    auto watch = std::make_unique<Watch>(*this, path, std::move(activity));
    if (!watch->start()) {
        return nullptr;
    }
    return watch;
}

QCoro::Task<std::optional<QList<FolderEntry>>> InotifyFolderWatcher::list(QString path) {
    auto listing = QtConcurrent::run(&listFolderEntries, path);
    co_return co_await listing;
}

int InotifyFolderWatcher::addWatch(const QString& path, Watch* watch, int* error) {
    const int descriptor = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kMask);
    if (descriptor < 0) {
        const int cause = errno;
        if (error != nullptr) {
            *error = cause;
        }
        if (cause != ENOENT && cause != ENOTDIR && cause != EACCES) {
            qCInfo(lcFolders) << "Cannot watch" << path << ":" << strerror(cause);
        }
        return -1;
    }
    // inotify gives one descriptor per inode: a watch that asks again holds it once.
    if (!m_byDescriptor.contains(descriptor, watch)) {
        m_byDescriptor.insert(descriptor, watch);
    }
    return descriptor;
}

void InotifyFolderWatcher::dropWatch(int descriptor, Watch* watch) {
    if (descriptor < 0 || !m_byDescriptor.contains(descriptor, watch)) {
        return;
    }
    m_byDescriptor.remove(descriptor, watch);
    if (!m_byDescriptor.contains(descriptor)) {
        ::inotify_rm_watch(m_fd, descriptor);
    }
}

void InotifyFolderWatcher::readEvents() {
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // A handler may end other watches' descriptors, or move them: each is asked afresh.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                const QList<Watch*> watches = m_watches;
                for (Watch* watch : watches) {
                    if (m_watches.contains(watch)) {
                        watch->overflowed();
                    }
                }
                continue;
            }
            const QList<Watch*> watches = m_byDescriptor.values(event->wd);
            if ((event->mask & IN_IGNORED) != 0) {
                // The kernel dropped the descriptor (its folder went): nobody may remove it again.
                m_byDescriptor.remove(event->wd);
                for (Watch* watch : watches) {
                    if (m_watches.contains(watch)) {
                        watch->ended(event->wd);
                    }
                }
                continue;
            }
            for (Watch* watch : watches) {
                if (m_byDescriptor.contains(event->wd, watch)) {
                    watch->handle(*event);
                }
            }
        }
    }
}

void InotifyFolderWatcher::mountsChanged() {
    const QList<Watch*> watches = m_watches;
    for (Watch* watch : watches) {
        if (m_watches.contains(watch)) {
            watch->refresh();
        }
    }
}

} // namespace mivo
