#include "platform/sim/simulated_folder_watcher.h"

#include <QFileInfo>

namespace mivo {

class SimulatedFolderWatcher::Watch final : public FolderWatch {
public:
    Watch(SimulatedFolderWatcher& owner, QString path, std::function<void()> activity)
        : m_owner(&owner)
        , m_path(std::move(path))
        , m_activity(std::move(activity)) {
        m_owner->m_watches.insert(m_path, this);
        look();
    }
    ~Watch() override {
        if (m_owner != nullptr) {
            m_owner->m_watches.remove(m_path, this);
        }
    }

    void retry() override {
        if (m_owner != nullptr && look()) {
            m_activity();
        }
    }
    void detach() { m_owner = nullptr; }
    void fire() {
        look();
        m_activity();
    }
    /// True when the presence changed.
    bool look() {
        const FolderPresence before = m_presence;
        m_presence = m_owner->m_presences.value(m_path, QFileInfo(m_path).isDir() ? FolderPresence::watched
                                                                                  : FolderPresence::missing);
        return m_presence != before;
    }
    void replaced() { ++m_replacements; }

private:
    SimulatedFolderWatcher* m_owner;
    QString m_path;
    std::function<void()> m_activity;
};

SimulatedFolderWatcher::~SimulatedFolderWatcher() {
    for (Watch* watch : std::as_const(m_watches)) {
        watch->detach();
    }
}

std::unique_ptr<FolderWatch> SimulatedFolderWatcher::watch(const QString& path,
                                                           std::function<void()> activity) {
    if (m_refusesWatches) {
        return nullptr;
    }
    return std::make_unique<Watch>(*this, path, std::move(activity));
}

QCoro::Task<FolderListing> SimulatedFolderWatcher::list(QString path) {
    ++m_listings;
    FolderListing listing = readFolderListing(path);
    if (m_failingListings.contains(path)) {
        listing.entries.reset();
    }
    co_return listing;
}

void SimulatedFolderWatcher::notify(const QString& path) {
    // A handler may end watches: call a copy.
    const QList<Watch*> watches = m_watches.values(path);
    for (Watch* watch : watches) {
        if (m_watches.contains(path, watch)) {
            watch->fire();
        }
    }
}

void SimulatedFolderWatcher::replace(const QString& path) {
    for (Watch* watch : m_watches.values(path)) {
        watch->replaced();
    }
    notify(path);
}

void SimulatedFolderWatcher::setListingFails(const QString& path, bool fails) {
    if (fails) {
        m_failingListings.insert(path);
    } else {
        m_failingListings.remove(path);
    }
}

void SimulatedFolderWatcher::setPresence(const QString& path, std::optional<FolderPresence> presence) {
    if (presence) {
        m_presences.insert(path, *presence);
    } else {
        m_presences.remove(path);
    }
    notify(path);
}

QStringList SimulatedFolderWatcher::watchedPaths() const {
    QStringList paths = m_watches.keys();
    paths.sort();
    return paths;
}

} // namespace mivo
