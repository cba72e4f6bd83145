#include "engine/triggers/folder_contents_changed_trigger_support.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "shared/ordinal_compare.h"
#include "shared/user_path.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace mivo {

namespace {

constexpr QChar kUnitSeparator(0x1F);

// Events come in code-point order of the composed paths (UTF-16 order differs past U+FFFF).
bool pathLess(const QString& a, const QString& b) { return ordinalCompare(a, b) < 0; }

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

} // namespace

const RuleComponentKey& FolderContentsChangedTriggerSupport::componentKey() {
    static const RuleComponentKey key(TriggerKeys::inputFolderContentsChanged);
    return key;
}

QString FolderContentsChangedTriggerSupport::normalizedFolderPath(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QString expanded = expandedUserPath(trimmed);
    // The path keeps its links and ".." components as typed: the watch's walk resolves them as
    // the kernel does, each time the path may name another folder ("x/../link" follows "link"
    // when it is retargeted, and "x" first when it is a link itself).
    QStringList kept;
    for (const QString& component : expanded.split(u'/', Qt::SkipEmptyParts)) {
        if (component != u".") {
            kept.append(component);
        }
    }
    const QString joined = kept.join(u'/');
    return expanded.startsWith(u'/') ? u'/' + joined : joined;
}

std::optional<QString> FolderContentsChangedTriggerSupport::normalizedChangeFilter(const QString& filter) {
    const QString normalized = filter.trimmed().toLower();
    if (normalized == u"added" || normalized == u"removed" || normalized == u"renamed") {
        return normalized;
    }
    return std::nullopt;
}

FolderContentsChangedTriggerSupport::Target
FolderContentsChangedTriggerSupport::parseSubscription(const RuleComponentValue::Dictionary& values) {
    const auto folder = values.find(QStringLiteral("folder"));
    if (folder == values.end() || folder->second.asString() == nullptr) {
        throw RuleTriggerReconcileFailure::configurationInvalid(
            componentKey(), QStringLiteral("The monitored folder is unavailable."));
    }
    const QString path = normalizedFolderPath(*folder->second.asString());
    if (path.isEmpty()) {
        throw RuleTriggerReconcileFailure::configurationInvalid(
            componentKey(), QStringLiteral("The monitored folder is empty."));
    }
    const auto change = values.find(QStringLiteral("change"));
    const QString* changeText = change == values.end() ? nullptr : change->second.asString();
    const auto filter = changeText ? normalizedChangeFilter(*changeText) : std::nullopt;
    if (!filter) {
        throw RuleTriggerReconcileFailure::configurationInvalid(
            componentKey(), QStringLiteral("The folder change filter is unsupported."));
    }
    return Target{path, *filter};
}

QString FolderContentsChangedTriggerSupport::subscriptionSignature(const QString& folderPath,
                                                                   const QString& changeFilter) {
    return QStringLiteral("folder:") + folderPath + kUnitSeparator + QStringLiteral("change:") + changeFilter;
}

std::optional<FolderContentsChangedTriggerSupport::Subscription>
FolderContentsChangedTriggerSupport::decodeSubscription(const RuleTriggerSubscriptionKey& key) {
    if (key.componentKey != componentKey()) {
        return std::nullopt;
    }
    const QStringList pieces = key.signature.split(kUnitSeparator);
    if (pieces.size() != 2 || !pieces[0].startsWith(u"folder:") || !pieces[1].startsWith(u"change:")) {
        return std::nullopt;
    }
    const QString folder = pieces[0].mid(7);
    const auto filter = normalizedChangeFilter(pieces[1].mid(7));
    if (folder.isEmpty() || !filter) {
        return std::nullopt;
    }
    return Subscription{key, folder, *filter};
}

FolderContentsChangedTriggerSupport::Snapshot
FolderContentsChangedTriggerSupport::snapshotOf(const QString& folderPath,
                                                const QList<FolderEntry>& listing) {
    Snapshot snapshot;
    const QString prefix = folderPath.endsWith(u'/') ? folderPath : folderPath + u'/';
    for (const FolderEntry& entry : listing) {
        if (entry.name.isEmpty() || entry.name.startsWith(u'.')) {
            continue;
        }
        ItemSnapshot item;
        item.name = entry.name;
        item.path = prefix + entry.name;
        item.kind = entry.isDirectory ? QStringLiteral("folder") : QStringLiteral("file");
        item.fileExtension = extensionOf(entry.name);
        item.modificationTime = entry.modificationTime;
        item.fileSize = entry.size;
        if (!entry.resourceIdentifier.isEmpty()) {
            item.resourceIdentifier = entry.resourceIdentifier;
        }
        snapshot.insert_or_assign(item.path, std::move(item));
    }
    return snapshot;
}

std::vector<FolderContentsChangedTriggerSupport::Event>
FolderContentsChangedTriggerSupport::changeEvents(const QString& folderPath, const Snapshot& previous,
                                                  const Snapshot& current, const QDateTime& eventTime) {
    QStringList removed;
    for (const auto& [path, item] : previous) {
        if (!current.contains(path)) {
            removed.append(path);
        }
    }
    QStringList added;
    for (const auto& [path, item] : current) {
        if (!previous.contains(path)) {
            added.append(path);
        }
    }
    std::sort(removed.begin(), removed.end(), pathLess);
    std::sort(added.begin(), added.end(), pathLess);

    QHash<QString, const ItemSnapshot*> removedByIdentifier;
    for (const QString& path : removed) {
        const ItemSnapshot& item = previous.at(path);
        if (item.resourceIdentifier) {
            removedByIdentifier.insert(*item.resourceIdentifier, &item);
        }
    }
    const auto count = static_cast<qint64>(current.size());
    const auto eventOf = [&](const QString& change, const ItemSnapshot& item, const ItemSnapshot& before) {
        return Event{folderPath,
                     count,
                     change,
                     item.name,
                     item.path,
                     item.kind,
                     item.fileExtension,
                     before.name,
                     before.path,
                     before.fileExtension,
                     eventTime};
    };
    std::vector<Event> renames;
    std::vector<Event> additions;
    QSet<QString> matched;
    for (const QString& path : added) {
        const ItemSnapshot& item = current.at(path);
        const ItemSnapshot* before =
            item.resourceIdentifier ? removedByIdentifier.value(*item.resourceIdentifier) : nullptr;
        if (before != nullptr) {
            renames.push_back(eventOf(QStringLiteral("renamed"), item, *before));
            matched.insert(before->path);
        } else {
            additions.push_back(eventOf(QStringLiteral("added"), item, item));
        }
    }
    std::vector<Event> events = std::move(renames);
    events.insert(events.end(), additions.begin(), additions.end());
    for (const QString& path : removed) {
        if (!matched.contains(path)) {
            const ItemSnapshot& item = previous.at(path);
            events.push_back(eventOf(QStringLiteral("removed"), item, item));
        }
    }
    return events;
}

RuleComponentValue::Dictionary FolderContentsChangedTriggerSupport::payload(const Event& event) {
    return {
        {QStringLiteral("folderPath"), RuleComponentValue::string(event.folderPath)},
        {QStringLiteral("fileCount"), RuleComponentValue::integer(event.fileCount)},
        {QStringLiteral("change"), RuleComponentValue::string(event.change)},
        {QStringLiteral("name"), RuleComponentValue::string(event.name)},
        {QStringLiteral("previousName"), RuleComponentValue::string(event.previousName)},
        {QStringLiteral("path"), RuleComponentValue::string(event.path)},
        {QStringLiteral("previousPath"), RuleComponentValue::string(event.previousPath)},
        {QStringLiteral("kind"), RuleComponentValue::string(event.kind)},
    };
}

} // namespace mivo
