#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "model/document/rule_component_key.h"
#include "model/document/rule_component_value.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mivo {

class RuleComponentCatalog;
struct RuleComponentDefinition;
struct RuleComponentInstance;
struct RuleTypedConfiguration;

/// What a rule listens to: a trigger's component key and a canonical text of its configured
/// parameters. Equal keys need one platform subscription, so providers, the registry and the
/// trigger index all work with sets of keys.
///
/// The general signature is "id=token&..." over the declared parameter ids in code-point
/// order, with the value tokens of change signatures: texts keep their case and their
/// separators are escaped, so two different configurations never share a key. The typed-text
/// and folder triggers have signature forms of their own.
struct RuleTriggerSubscriptionKey {
    RuleComponentKey componentKey;
    QString signature;

    /// The key of a trigger instance: the catalogue must hold it as a supported trigger
    /// (else "trigger_definition_unavailable"); its stored values, completed with fixed
    /// defaults, must type against the definition (RuleTypedConfigurationError), and the
    /// typed-text and folder triggers' readers must accept them ("trigger_configuration_invalid").
    /// Throws RuleTriggerReconcileFailure or RuleTypedConfigurationError.
    static RuleTriggerSubscriptionKey make(const RuleComponentInstance& instance,
                                           const RuleComponentCatalog& catalog);

    /// "id=token&..." over the declared ids of `definition` that `typed` holds a value for.
    static QString generalSignature(const RuleComponentDefinition& definition,
                                    const RuleTypedConfiguration& typed);

    /// The parameters decoded back from a general signature; what does not decode is left out.
    /// Texts come back unescaped and lower-cased (filters compare in lower case), dictionary
    /// keys keep their case; application and array tokens never decode. A time token becomes
    /// that time of day on the day of `now` in the local time zone (none
    /// for an invalid `now`).
    RuleComponentValue::Dictionary configuredParameters(const QDateTime& now) const;

    // Typed readers over the decoded parameters. They decode without a day, so time values
    // (which none of their callers reads) are left out.

    /// The `string` under `id`, or none.
    std::optional<QString> hotkeyParameter(const QString& id) const;
    /// The `dictionary` under `id`, or none.
    std::optional<RuleComponentValue::Dictionary> batteryParameter(const QString& id) const;
    /// The `stringList` under `id`, or an empty list.
    QStringList clipboardParameter(const QString& id) const;

    /// What an event logs about its key: "componentKey", "signatureUTF8ByteLength" and
    /// "configuredParameters" with every decoded value redacted; never the signature itself.
    RuleLoggerDetails logDetails(const QDateTime& now) const;

    /// {"componentKey": text, "signature": text}.
    QJsonObject toJson() const;

    friend bool operator==(const RuleTriggerSubscriptionKey&, const RuleTriggerSubscriptionKey&) = default;
    /// By component key text, then signature, both in code-point order.
    friend bool operator<(const RuleTriggerSubscriptionKey& left, const RuleTriggerSubscriptionKey& right);
};

inline size_t qHash(const RuleTriggerSubscriptionKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.componentKey.rawValue(), key.signature);
}

using RuleTriggerSubscriptionKeySet = QSet<RuleTriggerSubscriptionKey>;

/// The keys in key order.
std::vector<RuleTriggerSubscriptionKey> sortedKeys(const RuleTriggerSubscriptionKeySet& keys);

/// The value a signature token stands for (see `configuredParameters`), or none.
std::optional<RuleComponentValue> decodedSignatureToken(const QString& token, const QDateTime& now);

} // namespace mivo
