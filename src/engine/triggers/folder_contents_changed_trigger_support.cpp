#include "engine/triggers/folder_contents_changed_trigger_support.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "shared/user_path.h"

#include <QDir>
#include <QFileInfo>

namespace mivo {

namespace {

constexpr QChar kUnitSeparator(0x1F);

bool hasParentComponent(const QString& path) { return path.split(u'/').contains(QStringLiteral("..")); }

} // namespace

const RuleComponentKey& FolderContentsChangedTriggerSupport::componentKey() {
    static const RuleComponentKey key(QStringLiteral("trigger.input.folder-contents-changed"));
    return key;
}

QString FolderContentsChangedTriggerSupport::normalizedFolderPath(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QString expanded = expandedUserPath(trimmed);
    const bool isAbsolute = expanded.startsWith(u'/');
    if (isAbsolute && hasParentComponent(expanded)) {
        const QString resolved = QFileInfo(expanded).canonicalFilePath();
        if (!resolved.isEmpty()) {
            return resolved;
        }
        return QDir::cleanPath(expanded);
    }
    if (!isAbsolute) {
        // A relative path keeps its ".." components: without a folder to start from they
        // cannot be resolved.
        QStringList kept;
        for (const QString& component : expanded.split(u'/', Qt::SkipEmptyParts)) {
            if (component != u".") {
                kept.append(component);
            }
        }
        return kept.join(u'/');
    }
    return QDir::cleanPath(expanded);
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

} // namespace mivo
