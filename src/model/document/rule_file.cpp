#include "model/document/rule_file.h"

#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace mivo {

namespace {

QJsonObject parseObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw RuleRepositoryError::invalidRuleFile(
            QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                .arg(error.errorString())
                .arg(error.offset));
    }
    if (!document.isObject()) {
        throw RuleRepositoryError::invalidRuleFile(QStringLiteral("The data is not a JSON object."));
    }
    return document.object();
}

template <typename Read> auto decoded(Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const RuleDecodingError& error) {
        throw RuleRepositoryError::invalidRuleFile(error.message());
    } catch (const RuleCodedError& error) {
        // Whatever else a reader refuses is malformed input too.
        throw RuleRepositoryError::invalidRuleFile(error.message());
    }
}

template <typename Element, typename Read>
std::vector<Element> readArray(const QJsonValue& value, Read&& read) {
    const QJsonArray elements = arrayFromJson(value);
    std::vector<Element> result;
    result.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        result.push_back(readAtIndex(i, [&] { return read(elements.at(i)); }));
    }
    return result;
}

void checkRoot(const AutomationRule& rule) {
    if (rule.ruleData.kind != RuleNodeKind::trigger) {
        throw RuleRepositoryError::invalidRuleFile(
            QStringLiteral("Rule %1 root node must be a trigger.").arg(uuidText(rule.id)));
    }
}

bool isAllowedChild(RuleNodeKind parent, RuleNodeKind child) {
    return allowedChildKinds(parent).contains(child);
}

} // namespace

RuleFileHeader RuleFileHeader::fromJson(const QByteArray& bytes) {
    const QJsonObject object = parseObject(bytes);
    return decoded([&] {
        RuleFileHeader header;
        header.schemaVersion =
            JsonObjectReader(object).read(QStringLiteral("schemaVersion"), integerFromJson);
        return header;
    });
}

QByteArray RuleFile::toJson() const {
    QJsonArray ruleArray;
    for (const AutomationRule& rule : rules) {
        ruleArray.append(rule.toJson());
    }
    QJsonArray groupArray;
    for (const RuleGroup& group : groups) {
        groupArray.append(group.toJson());
    }
    const QJsonObject object{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("rules"), ruleArray},
        {QStringLiteral("groups"), groupArray},
    };
    return writeJson(object, JsonLayout::Pretty);
}

RuleFile RuleFile::fromJson(const QByteArray& bytes, const RuleInstanceCompletion& complete) {
    const QJsonObject object = parseObject(bytes);
    return decoded([&] {
        const JsonObjectReader reader(object);
        RuleFile file;
        file.schemaVersion = reader.read(QStringLiteral("schemaVersion"), integerFromJson);
        file.rules = reader.read(QStringLiteral("rules"), [&](const QJsonValue& member) {
            return readArray<AutomationRule>(member, [&](const QJsonValue& element) {
                return AutomationRule::fromJson(element, complete);
            });
        });
        file.groups = reader.read(QStringLiteral("groups"), [](const QJsonValue& member) {
            return readArray<RuleGroup>(member, RuleGroup::fromJson);
        });
        return file;
    });
}

void RuleFile::validate(qint64 schemaVersion, const std::vector<AutomationRule>& rules,
                        const std::vector<RuleGroup>& groups) {
    if (schemaVersion != kSupportedSchemaVersion) {
        throw RuleRepositoryError::unsupportedSchemaVersion(schemaVersion);
    }
    QSet<QUuid> groupIDs;
    for (const RuleGroup& group : groups) {
        if (groupIDs.contains(group.id)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Duplicate group id %1.").arg(uuidText(group.id)));
        }
        groupIDs.insert(group.id);
    }
    QSet<QUuid> ruleIDs;
    for (const AutomationRule& rule : rules) {
        if (ruleIDs.contains(rule.id)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Duplicate rule id %1.").arg(uuidText(rule.id)));
        }
        ruleIDs.insert(rule.id);
        if (rule.metadata.groupID && !groupIDs.contains(*rule.metadata.groupID)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Rule %1 references missing group %2.")
                    .arg(uuidText(rule.id), uuidText(*rule.metadata.groupID)));
        }
        checkRoot(rule);
        QSet<QUuid> nodeIDs;
        validateNodes(rule.ruleData, rule, nodeIDs);
    }
}

void RuleFile::validateRule(const AutomationRule& rule) {
    checkRoot(rule);
    QSet<QUuid> nodeIDs;
    validateNodes(rule.ruleData, rule, nodeIDs);
}

void RuleFile::validateNodes(const RuleNode& node, const AutomationRule& rule, QSet<QUuid>& seenNodeIDs) {
    // Depth first without recursion: a node is checked before its children, and each child's
    // kind just before that child is visited, so the first problem met is the one reported.
    struct Pending {
        const RuleNode* node;
        const RuleNode* parent;
    };
    std::vector<Pending> pending{{&node, nullptr}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.parent && !isAllowedChild(next.parent->kind, next.node->kind)) {
            throw RuleRepositoryError::invalidRuleFile(
                QStringLiteral("Rule %1 has an invalid %2 child under %3.")
                    .arg(uuidText(rule.id), storedString(next.node->kind), storedString(next.parent->kind)));
        }
        if (seenNodeIDs.contains(next.node->id)) {
            throw RuleRepositoryError::invalidRuleFile(QStringLiteral("Rule %1 has duplicate node id %2.")
                                                           .arg(uuidText(rule.id), uuidText(next.node->id)));
        }
        seenNodeIDs.insert(next.node->id);
        for (auto child = next.node->children.rbegin(); child != next.node->children.rend(); ++child) {
            pending.push_back({&*child, next.node});
        }
    }
}

} // namespace mivo
