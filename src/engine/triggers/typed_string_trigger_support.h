#pragma once

#include "model/configurations/typed_string_configuration.h"
#include "model/document/rule_component_key.h"

#include <QString>
#include <optional>

namespace mivo {

/// The key form of the typed-text trigger, shared by its subscription keys and its provider:
/// "target:" + Base64 of the target's UTF-8 bytes + "&match-case:" + "ignore" or "exact".
struct TypedStringTriggerSupport {
    using MatchCase = TypedStringMatchCase;

    struct Target {
        /// Trimmed, never empty.
        QString text;
        MatchCase matchCase = MatchCase::exact;
    };

    /// One decoded subscription.
    struct Subscription {
        QString targetString;
        /// The text typed input is compared with: lower-cased for `ignore`.
        QString normalizedTarget;
        MatchCase matchCase = MatchCase::exact;

        friend bool operator==(const Subscription&, const Subscription&) = default;
    };

    /// "trigger.input.text-typed".
    static const RuleComponentKey& componentKey();

    /// The target and case mode of a configuration. Throws RuleTriggerReconcileFailure
    /// "trigger_configuration_invalid" for a missing, empty or unsupported value, in that order.
    static Target parseSubscription(const RuleComponentValue::Dictionary& values);

    static QString subscriptionSignature(const QString& target, MatchCase matchCase);

    /// The subscription a signature encodes, or none when it is not a typed-text signature
    /// (strict Base64, valid UTF-8, a non-empty target, an exact mode text).
    static std::optional<Subscription> decodeSubscription(const QString& signature);
};

} // namespace mivo
