#include "platform/linux/inotify_folder_watcher.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <cerrno>
#include <cstring>
#include <qcoro/qcorofuture.h>
#include <sys/inotify.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFolders, "mivo.platform.folders")

namespace mivo {

namespace {

using namespace std::chrono_literals;

constexpr auto kLatency = 200ms;
// One mask for every watch: inotify keeps one mask per inode and descriptor, and a parent
// watched for a gone folder may itself be a watched folder.
constexpr uint32_t kMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

class InotifyFolderWatcher::Watch final : public FolderWatch {
public:
    Watch(InotifyFolderWatcher& owner, QString path, std::function<void()> activity)
        : m_owner(&owner)
        , m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        , m_activity(std::move(activity)) {}
    ~Watch() override {
        if (m_owner != nullptr && m_descriptor >= 0) {
            m_owner->dropWatch(m_descriptor, this);
        }
    }

    bool start() { return follow(); }
    void detach() { m_owner = nullptr; }

    void handle(const inotify_event& event) {
        const bool gone = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
        if (m_watched != m_path) {
            // On a parent: the next folder towards the path may have come, or the parent went.
            const QString name = QFile::decodeName(event.len > 0 ? event.name : "");
            const bool arrived = (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
                                 (event.mask & IN_ISDIR) != 0 && name == nextName();
            if (gone || arrived) {
                if (gone) {
                    m_owner->dropWatch(std::exchange(m_descriptor, -1), this);
                }
                follow();
                if (m_watched == m_path) {
                    announce();
                }
            }
            return;
        }
        announce();
        if (gone) {
            // The folder went: wait on its nearest parent for it to come back.
            ++m_departures;
            m_owner->dropWatch(std::exchange(m_descriptor, -1), this);
            if (follow() && m_watched == m_path) {
                // It came back before a parent was watched.
                announce();
            }
        }
    }

    int descriptor() const { return m_descriptor; }

private:
    /// The name of the folder below the watched parent on the way to the path.
    QString nextName() const {
        return m_path.mid(m_watched.size()).section(u'/', 0, 0, QString::SectionSkipEmpty);
    }

    /// Watches the folder when it is a directory, else its nearest parent that is. False, and
    /// nothing watched, when neither can be watched (the watch limit, no access).
    bool follow() {
        // Bounded: each round either settles or found a folder made meanwhile further down.
        for (int round = 0; round < 64; ++round) {
            QString target = m_path;
            int descriptor = -1;
            for (;;) {
                int error = 0;
                descriptor = m_owner->addWatch(target, this, &error);
                if (descriptor >= 0 || (error != ENOENT && error != ENOTDIR)) {
                    break;
                }
                const QString parent = QFileInfo(target).path();
                if (parent == target) {
                    break;
                }
                target = parent;
            }
            if (descriptor < 0) {
                if (m_descriptor >= 0) {
                    m_owner->dropWatch(std::exchange(m_descriptor, -1), this);
                }
                m_watched.clear();
                qCInfo(lcFolders) << "Cannot follow the watched folder" << m_path;
                return false;
            }
            if (descriptor != m_descriptor) {
                m_owner->dropWatch(std::exchange(m_descriptor, descriptor), this);
            }
            m_watched = target;
            // A folder on the way that came before its parent was watched is not announced.
            if (m_watched == m_path || !QFileInfo(m_watched + u'/' + nextName()).isDir()) {
                return true;
            }
        }
        return true;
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
    /// The folder watched now: the path itself, or its nearest parent while the path has no
    /// directory; empty while nothing is watched.
    QString m_watched;
    std::function<void()> m_activity;
    int m_descriptor = -1;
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
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    for (Watch* watch : std::as_const(m_byDescriptor)) {
        watch->detach();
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
        if (cause != ENOENT && cause != ENOTDIR) {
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
            if ((event->mask & IN_IGNORED) != 0) {
                // The kernel dropped the descriptor (its folder went): nobody may remove it again.
                const QList<Watch*> watches = m_byDescriptor.values(event->wd);
                for (Watch* watch : watches) {
                    if (m_byDescriptor.contains(event->wd, watch) && watch->descriptor() == event->wd) {
                        watch->handle(*event);
                    }
                }
                m_byDescriptor.remove(event->wd);
                continue;
            }
            const QList<Watch*> watches = m_byDescriptor.values(event->wd);
            for (Watch* watch : watches) {
                // A handler may move watches to other descriptors.
                if (m_byDescriptor.contains(event->wd, watch) && watch->descriptor() == event->wd) {
                    watch->handle(*event);
                }
            }
        }
    }
}

} // namespace mivo
