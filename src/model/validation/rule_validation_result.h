#pragma once

#include "model/document/rule_component_key.h"
#include "platform/uuid_key.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mivo {

/// Stored as its case name. Every issue the validator makes is an error; warnings only come
/// from stored results, and consumers count errors alone.
enum class RuleValidationSeverity { warning, error };

QString storedString(RuleValidationSeverity severity);
std::optional<RuleValidationSeverity> validationSeverityFromStored(const QString& text);

/// One problem that keeps a rule from running, with the sentence telling the user what to do.
struct RuleValidationIssue {
    /// Fresh for every issue made, so two validations of one rule are never fully equal.
    QUuid id;
    RuleValidationSeverity severity = RuleValidationSeverity::error;
    /// The component instance concerned; none for node-level and rule-level issues.
    std::optional<RuleComponentKey> componentKey;
    /// The node concerned; none for rule-level issues.
    std::optional<QUuid> nodeID;
    QString message;

    /// An error with a fresh id.
    static RuleValidationIssue error(std::optional<RuleComponentKey> componentKey,
                                     std::optional<QUuid> nodeID, QString message);

    /// {"id", "severity", "componentKey"?, "nodeID"?, "message"}; the optional keys are left
    /// out when there is no value.
    QJsonObject toJson() const;
    /// "componentKey" and "nodeID" may be absent or null; an unknown severity fails. Throws
    /// RuleDecodingError.
    static RuleValidationIssue fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValidationIssue&, const RuleValidationIssue&) = default;
};

/// The issues of one validation, in the order the checks found them.
struct RuleValidationResult {
    std::vector<RuleValidationIssue> issues;

    /// No issue of severity error.
    bool isValid() const;
    std::optional<RuleValidationIssue> firstError() const;
    /// For every node named by an error, the message of the first error naming it.
    std::unordered_map<UuidKey, QString> errorMessageByNodeID() const;
    /// The same issues in the same order, ignoring their ids: whether a new validation changed
    /// anything worth publishing.
    bool hasSameIssues(const RuleValidationResult& other) const;

    /// {"issues": [issue, ...]}.
    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleValidationResult fromJson(const QJsonValue& json);

    friend bool operator==(const RuleValidationResult&, const RuleValidationResult&) = default;
};

} // namespace mivo
