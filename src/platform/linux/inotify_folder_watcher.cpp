#include "platform/linux/inotify_folder_watcher.h"

#include "platform/clock.h"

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
        , m_path(std::move(path))
        , m_activity(std::move(activity)) {
        const QFileInfo info(m_path);
        m_parent = info.absolutePath();
        m_name = info.fileName();
    }
    ~Watch() override {
        if (m_owner != nullptr && m_descriptor >= 0) {
            m_owner->dropWatch(m_descriptor, this);
        }
    }

    bool start() {
        m_descriptor = m_owner->addWatch(m_path, this);
        return m_descriptor >= 0;
    }
    void detach() { m_owner = nullptr; }

    void handle(const inotify_event& event) {
        if (m_onParent) {
            const QString name = QFile::decodeName(event.len > 0 ? event.name : "");
            if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 && (event.mask & IN_ISDIR) != 0 &&
                name == m_name) {
                returnToFolder();
            }
            return;
        }
        announce();
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
            // The folder went: wait on its parent for the name to come back.
            ++m_departures;
            m_owner->dropWatch(std::exchange(m_descriptor, -1), this);
            m_descriptor = m_owner->addWatch(m_parent, this);
            m_onParent = m_descriptor >= 0;
            if (!m_onParent) {
                qCInfo(lcFolders) << "A watched folder and its parent went; watching stops:" << m_path;
            } else if (QFileInfo(m_path).isDir()) {
                // It came back before the parent was watched.
                returnToFolder();
            }
        }
    }

    int descriptor() const { return m_descriptor; }

private:
    void returnToFolder() {
        const int folder = m_owner->addWatch(m_path, this);
        if (folder >= 0) {
            m_owner->dropWatch(std::exchange(m_descriptor, folder), this);
            m_onParent = false;
            announce();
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
    QString m_parent;
    QString m_name;
    std::function<void()> m_activity;
    int m_descriptor = -1;
    bool m_onParent = false;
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

int InotifyFolderWatcher::addWatch(const QString& path, Watch* watch) {
    const int descriptor = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kMask);
    if (descriptor < 0) {
        qCInfo(lcFolders) << "Cannot watch" << path << ":" << strerror(errno);
        return -1;
    }
    m_byDescriptor.insert(descriptor, watch);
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
