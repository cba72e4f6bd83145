#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo {

/// The hidden temporary a run is about to make: a download's body (".mivo-download-<UUID>"), a
/// replaced file's new contents or a new image of the image cache (".mivo-write-<UUID>") or an
/// item on its way to its final name (".mivo-file-operation-<UUID>").
struct TemporaryItemNote {
    QString temporaryPath;
    /// For a move or a rename through a temporary name: the item's own path. The temporary may
    /// then become the item itself (a rename), which is the only copy of it.
    std::optional<QString> originalPath;
};

/// The record of the hidden temporaries in flight, one small file each in a folder of the
/// application's own ("Temporaries"), written before the temporary is made and removed once it
/// is gone. A run that is killed leaves its record behind, and the next start finds from it
/// what to clean up without looking anywhere else on disk.
///
/// Each record names the process that wrote it (its pid and its start time, so a reused pid
/// does not count); the records of a process that is still running are never touched, so
/// processes sharing the folder (tests) leave each other's temporaries alone. Blocking: call it
/// on a worker, never on the main thread. Stateless: any thread, any number of instances.
class TemporaryItemRecords final {
public:
    explicit TemporaryItemRecords(QString folder);

    /// Writes the record of `note` (and, for a move, the identity of the original item) and
    /// answers its id; empty when it could not be written (logged: the run goes on without).
    QString add(const TemporaryItemNote& note) const;
    /// Names in the record `id` the process `pid` that fills its temporary (a copy's child
    /// process), with its start time, so that a start made while that process still runs ends
    /// it before removing the temporary. The record is replaced whole (a new file renamed over
    /// it); an empty id, or a process already gone, does nothing; a failure is logged.
    void noteWriter(const QString& id, qint64 pid) const;
    /// Removes the record `id`; an empty id, or a record already gone, does nothing.
    void remove(const QString& id) const;

    struct CleanUp {
        /// The temporaries removed: partial bodies, unfinished writes, copies of an item that is
        /// still whole where it was.
        QStringList removed;
        /// A temporary left where it is because it may be the only copy of the user's item (a
        /// move killed between its two steps), and the item's path before the move.
        struct Kept {
            QString temporaryPath;
            QString originalPath;
            friend bool operator==(const Kept&, const Kept&) = default;
        };
        /// The user is to be told where each of them is.
        QList<Kept> kept;
    };
    /// Works through the records of every process that has ended: removes each temporary that
    /// is only a copy, keeps one that may be the only copy of the user's item, and then drops
    /// the record. A record whose temporary does not bear one of the three hidden names is
    /// dropped without touching anything. A writer the record names that still runs (the same
    /// pid and start time) is ended first: SIGTERM, SIGKILL after `kWriterGraceMs`, each wait
    /// bounded by it; one that outlives both keeps its record for the next start.
    CleanUp cleanUpAfterEndedProcesses() const;

    static constexpr int kWriterGraceMs = 2000;

private:
    QString m_folder;
};

} // namespace mivo
