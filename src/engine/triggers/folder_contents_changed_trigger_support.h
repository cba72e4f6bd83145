#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_value.h"
#include "platform/folder_watcher.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace mivo {

/// The key form of the folder-contents trigger, shared by its subscription keys and its
/// provider: "folder:" + normalised path + U+001F + "change:" + "added", "removed" or "renamed".
/// Nothing is escaped: the unit separator does not occur in paths a user types.
struct FolderContentsChangedTriggerSupport {
    struct Target {
        /// Normalised, never empty.
        QString folderPath;
        QString changeFilter;
    };

    struct Subscription {
        RuleTriggerSubscriptionKey key;
        QString folderPath;
        QString changeFilter;

        friend bool operator==(const Subscription&, const Subscription&) = default;
    };

    /// One direct item of a watched folder.
    struct ItemSnapshot {
        QString name;
        /// Absolute and normalised.
        QString path;
        /// "folder" or "file".
        QString kind;
        /// Without the dot; empty when there is none.
        QString fileExtension;
        std::optional<double> modificationTime;
        std::optional<qint64> fileSize;
        std::optional<QString> resourceIdentifier;

        friend bool operator==(const ItemSnapshot&, const ItemSnapshot&) = default;
    };

    /// The items of one folder by path.
    using Snapshot = std::map<QString, ItemSnapshot>;

    /// One change found between two snapshots of a folder.
    struct Event {
        QString folderPath;
        /// Items in the newer snapshot.
        qint64 fileCount = 0;
        /// "added", "removed" or "renamed".
        QString change;
        QString name;
        QString path;
        QString kind;
        QString fileExtension;
        /// Before a rename; otherwise the same as `name`, `path` and `fileExtension`.
        QString previousName;
        QString previousPath;
        QString previousFileExtension;
        QDateTime eventTime;

        friend bool operator==(const Event&, const Event&) = default;
    };

    /// TriggerKeys::inputFolderContentsChanged.
    static const RuleComponentKey& componentKey();

    /// Trimmed, "~" and "~user" expanded, repeated slashes, "." and a trailing slash removed;
    /// links and ".." kept as typed (the watch resolves them). A blank text gives the empty
    /// text. Never reads the file system.
    static QString normalizedFolderPath(const QString& path);

    /// Trimmed and lower-cased; none unless "added", "removed" or "renamed".
    static std::optional<QString> normalizedChangeFilter(const QString& filter);

    /// Throws RuleTriggerReconcileFailure "trigger_configuration_invalid" when "folder" is not
    /// a `string`, normalises to nothing, or "change" is not an accepted filter, in that order.
    static Target parseSubscription(const RuleComponentValue::Dictionary& values);

    static QString subscriptionSignature(const QString& folderPath, const QString& changeFilter);

    /// The subscription of a key of this trigger, or none when it is not a valid one.
    static std::optional<Subscription> decodeSubscription(const RuleTriggerSubscriptionKey& key);

    /// The snapshot of folder `folderPath` (normalised) from its listing.
    static Snapshot snapshotOf(const QString& folderPath, const QList<FolderEntry>& listing);

    /// Renames (same resource identifier under a new path), then additions, then removals, each
    /// in ascending path order; an item whose path stays yields nothing, whatever changed in it.
    static std::vector<Event> changeEvents(const QString& folderPath, const Snapshot& previous,
                                           const Snapshot& current, const QDateTime& eventTime);

    /// "folderPath", "fileCount", "change", "name", "previousName", "path", "previousPath", "kind".
    static RuleComponentValue::Dictionary payload(const Event& event);
};

} // namespace mivo
