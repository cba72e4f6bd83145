#include "engine/log_presentation/rule_execution_log_skipped_item.h"

#include "engine/log_presentation/logged_value_members.h"
#include "model/json/json_coding.h"

namespace mivo {

namespace {

std::optional<QUuid> uuidMember(const RuleLoggerLoggedValue::Object& members, const QString& key) {
    const std::optional<QString> text = textMember(members, key);
    return text ? uuidFromText(*text) : std::nullopt;
}

template <typename E>
std::optional<E> rawValueMember(const RuleLoggerLoggedValue::Object& members, const QString& key) {
    const std::optional<QString> text = textMember(members, key);
    return text ? fromRawValue<E>(*text) : std::nullopt;
}

} // namespace

std::vector<RuleExecutionLogSkippedItem>
RuleExecutionLogSkippedItem::decodeItems(const RuleLoggerDetails& details) {
    std::vector<RuleExecutionLogSkippedItem> items;
    const auto found = details.find(QStringLiteral("skippedItems"));
    if (found == details.end() || !found->second.asArray()) {
        return items;
    }
    for (const RuleLoggerLoggedValue& element : *found->second.asArray()) {
        if (std::optional<RuleExecutionLogSkippedItem> item = fromLoggedValue(element)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

std::optional<RuleExecutionLogSkippedItem>
RuleExecutionLogSkippedItem::fromLoggedValue(const RuleLoggerLoggedValue& value) {
    const RuleLoggerLoggedValue::Object* members = value.asObject();
    if (!members) {
        return std::nullopt;
    }
    RuleExecutionLogSkippedItem item;
    item.rawValue = value;
    item.title = textMember(*members, QStringLiteral("title"));
    item.kind = rawValueMember<RuleLoggerItemKind>(*members, QStringLiteral("kind"));
    item.nodeID = uuidMember(*members, QStringLiteral("nodeID"));
    item.instanceID = uuidMember(*members, QStringLiteral("instanceID"));
    item.status = rawValueMember<RuleExecutionItemStatus>(*members, QStringLiteral("status"));
    item.summary = textMember(*members, QStringLiteral("summary"));
    return item;
}

} // namespace mivo
