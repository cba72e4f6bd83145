#pragma once

#include "platform/folder_watcher.h"

#include <QMultiHash>
#include <QSet>

namespace mivo {

/// Lists real folders at once (on the calling thread) and watches nothing by itself: tests
/// announce activity with `notify`, make listings of a folder fail (`setListingFails`, as a
/// folder that exists but cannot be read), say what a watch finds (`setPresence`) and make
/// watches refuse to start. A watch's presence is known when it starts: whether the path names a
/// directory, unless a test said otherwise.
class SimulatedFolderWatcher final : public FolderWatcher {
public:
    SimulatedFolderWatcher() = default;
    ~SimulatedFolderWatcher() override;

    std::unique_ptr<FolderWatch> watch(const QString& path, std::function<void()> activity) override;
    QCoro::Task<FolderListing> list(QString path) override;

    /// Calls the activity handler of every watch of `path`.
    void notify(const QString& path);
    /// Another folder took the place of the one at `path` (a drive mounted over it, a link on
    /// it retargeted): each watch of `path` counts it and calls its handler.
    void replace(const QString& path);
    void setListingFails(const QString& path, bool fails);
    /// What the watches of `path` find from now on (none: what is there); each is told.
    void setPresence(const QString& path, std::optional<FolderPresence> presence);
    void setRefusesWatches(bool refuses) { m_refusesWatches = refuses; }

    /// The paths with a running watch, once per watch.
    QStringList watchedPaths() const;
    int listingCount() const { return m_listings; }

private:
    class Watch;
    friend class Watch;

    QMultiHash<QString, Watch*> m_watches;
    QSet<QString> m_failingListings;
    QHash<QString, FolderPresence> m_presences;
    bool m_refusesWatches = false;
    int m_listings = 0;
};

} // namespace mivo
