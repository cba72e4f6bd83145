#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/document/rule_component_value.h"

#include <QString>
#include <optional>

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

    /// "trigger.input.folder-contents-changed".
    static const RuleComponentKey& componentKey();

    /// Trimmed, "~" and "~user" expanded, repeated slashes, "." and a trailing slash removed;
    /// ".." in an absolute path resolved against the file system (following links) where the
    /// path exists, else by its text. A blank text gives the empty text. Reads the file system.
    static QString normalizedFolderPath(const QString& path);

    /// Trimmed and lower-cased; none unless "added", "removed" or "renamed".
    static std::optional<QString> normalizedChangeFilter(const QString& filter);

    /// Throws RuleTriggerReconcileFailure "trigger_configuration_invalid" when "folder" is not
    /// a `string`, normalises to nothing, or "change" is not an accepted filter, in that order.
    static Target parseSubscription(const RuleComponentValue::Dictionary& values);

    static QString subscriptionSignature(const QString& folderPath, const QString& changeFilter);

    /// The subscription of a key of this trigger, or none when it is not a valid one.
    static std::optional<Subscription> decodeSubscription(const RuleTriggerSubscriptionKey& key);
};

} // namespace mivo
