#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/configurations/typed_string_configuration.h"
#include "model/document/rule_component_key.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace mivo {

/// The key form of the typed-text trigger, shared by its subscription keys and its provider:
/// "target:" + Base64 of the target's UTF-8 bytes + "&match-case:" + "ignore" or "exact";
/// and the matching of recently typed text against the decoded targets.
///
/// Lengths are counted in characters as a reader sees them (grapheme clusters), never in
/// UTF-16 units.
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

    using Subscriptions = std::map<RuleTriggerSubscriptionKey, Subscription>;

    /// One completed target.
    struct Match {
        RuleTriggerSubscriptionKey subscriptionKey;
        QString targetString;

        friend bool operator==(const Match&, const Match&) = default;
    };

    /// What one key press did to the typed text.
    struct Append {
        /// The typed characters the press added, when it completed no target.
        QString text;
        friend bool operator==(const Append&, const Append&) = default;
    };
    struct Trigger {
        /// At least one; every target has the same length.
        std::vector<Match> matches;
        /// The typed text at the moment of completion, the target included.
        QString recentTypedText;
        /// The press's own characters before the completed target.
        QString retainedCurrentInput;
        friend bool operator==(const Trigger&, const Trigger&) = default;
    };
    /// BackSpace or Delete.
    struct DeleteBackward {
        friend bool operator==(const DeleteBackward&, const DeleteBackward&) = default;
    };
    /// A press that ends the current typing (Escape, a shortcut, a navigation key).
    struct Clear {
        friend bool operator==(const Clear&, const Clear&) = default;
    };
    using InputEvent = std::variant<Append, Trigger, DeleteBackward, Clear>;

    /// TriggerKeys::inputTextTyped.
    static const RuleComponentKey& componentKey();

    /// The target and case mode of a configuration. Throws RuleTriggerReconcileFailure
    /// "trigger_configuration_invalid" for a missing, empty or unsupported value, in that order.
    static Target parseSubscription(const RuleComponentValue::Dictionary& values);

    static QString subscriptionSignature(const QString& target, MatchCase matchCase);

    /// The subscription a signature encodes, or none when it is not a typed-text signature
    /// (strict Base64, valid UTF-8, a non-empty target, an exact mode text).
    static std::optional<Subscription> decodeSubscription(const QString& signature);

    /// The targets of the greatest length among those `typed` ends with, in the map's order:
    /// whole characters, compared under canonical equivalence (and lower-cased for `ignore`).
    static std::vector<Match> longestMatches(const QString& typed, const Subscriptions& subscriptions);

    /// {"typedString": `recentTypedText`, "matchedString": `targetString`}, not yet qualified.
    static RuleComponentValue::Dictionary payload(const QString& targetString,
                                                  const QString& recentTypedText);

    /// Whether a character (one grapheme cluster) counts as typed text: any code point of it
    /// outside the control and format categories (Cc, Cf). White space counts; Return, Tab and
    /// Escape do not.
    static bool isTypedCharacter(QStringView character);

    /// The characters of `text`, each one grapheme cluster.
    static QStringList characters(QStringView text);
    static qsizetype characterCount(QStringView text);
    /// `text` without its first characters, so that at most `count` remain.
    static QString lastCharacters(const QString& text, qsizetype count);
    /// `text` without its last `count` characters.
    static QString droppingLastCharacters(const QString& text, qsizetype count);
};

} // namespace mivo
