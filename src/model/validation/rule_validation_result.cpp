#include "model/validation/rule_validation_result.h"

#include "model/json/json_coding.h"
#include "platform/random_uuid.h"

#include <QJsonArray>

namespace mivo {

QString storedString(RuleValidationSeverity severity) {
    switch (severity) {
    case RuleValidationSeverity::warning:
        return QStringLiteral("warning");
    case RuleValidationSeverity::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

std::optional<RuleValidationSeverity> validationSeverityFromStored(const QString& text) {
    for (RuleValidationSeverity severity : {RuleValidationSeverity::warning, RuleValidationSeverity::error}) {
        if (storedString(severity) == text) {
            return severity;
        }
    }
    return std::nullopt;
}

RuleValidationIssue RuleValidationIssue::error(std::optional<RuleComponentKey> componentKey,
                                               std::optional<QUuid> nodeID, QString message) {
    return {makeRandomUuid(), RuleValidationSeverity::error, std::move(componentKey), nodeID,
            std::move(message)};
}

QJsonObject RuleValidationIssue::toJson() const {
    QJsonObject json{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("severity"), storedString(severity)},
        {QStringLiteral("message"), message},
    };
    if (componentKey) {
        json.insert(QStringLiteral("componentKey"), componentKey->toJson());
    }
    if (nodeID) {
        json.insert(QStringLiteral("nodeID"), uuidText(*nodeID));
    }
    return json;
}

RuleValidationIssue RuleValidationIssue::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleValidationIssue issue;
    issue.id = reader.read(QStringLiteral("id"), uuidFromJson);
    issue.severity = reader.read(QStringLiteral("severity"), storedEnumReader(validationSeverityFromStored));
    issue.componentKey = reader.readOptional(QStringLiteral("componentKey"), [](const QJsonValue& member) {
        return RuleComponentKey::fromJson(member);
    });
    issue.nodeID = reader.readOptional(QStringLiteral("nodeID"), uuidFromJson);
    issue.message = reader.read(QStringLiteral("message"), stringFromJson);
    return issue;
}

bool RuleValidationResult::isValid() const { return !firstError().has_value(); }

std::optional<RuleValidationIssue> RuleValidationResult::firstError() const {
    for (const RuleValidationIssue& issue : issues) {
        if (issue.severity == RuleValidationSeverity::error) {
            return issue;
        }
    }
    return std::nullopt;
}

std::unordered_map<UuidKey, QString> RuleValidationResult::errorMessageByNodeID() const {
    std::unordered_map<UuidKey, QString> messages;
    for (const RuleValidationIssue& issue : issues) {
        if (issue.severity == RuleValidationSeverity::error && issue.nodeID) {
            messages.try_emplace(*issue.nodeID, issue.message);
        }
    }
    return messages;
}

bool RuleValidationResult::hasSameIssues(const RuleValidationResult& other) const {
    return std::equal(issues.begin(), issues.end(), other.issues.begin(), other.issues.end(),
                      [](const RuleValidationIssue& a, const RuleValidationIssue& b) {
                          return a.severity == b.severity && a.componentKey == b.componentKey &&
                                 a.nodeID == b.nodeID && a.message == b.message;
                      });
}

QJsonObject RuleValidationResult::toJson() const {
    QJsonArray array;
    for (const RuleValidationIssue& issue : issues) {
        array.append(issue.toJson());
    }
    return {{QStringLiteral("issues"), array}};
}

RuleValidationResult RuleValidationResult::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleValidationResult result;
    const QJsonArray array = reader.read(QStringLiteral("issues"), arrayFromJson);
    readAtKey(QStringLiteral("issues"), [&] {
        for (qsizetype index = 0; index < array.size(); ++index) {
            result.issues.push_back(
                readAtIndex(index, [&] { return RuleValidationIssue::fromJson(array.at(index)); }));
        }
    });
    return result;
}

} // namespace mivo
