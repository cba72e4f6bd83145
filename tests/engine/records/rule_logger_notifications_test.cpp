#include "engine/records/rule_logger_notifications.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(RecordedEntryPayload, ItsEntryIsTakenOverOnlyWhenNothingElseHoldsIt) {
    RuleLoggerStoredEntry entry;
    entry.execution.step = 3;
    auto shared = std::make_shared<RuleLoggerStoredEntry>(entry);
    QVariantMap payload = ruleLoggerEntryPayload(shared);
    EXPECT_EQ(ruleLoggerEntryOwnedBy(payload), nullptr) << "another reader (the writer) holds it";

    shared.reset();
    QVariantMap copy = payload;
    EXPECT_EQ(ruleLoggerEntryOwnedBy(payload), nullptr) << "another copy of the payload shares it";
    EXPECT_EQ(ruleLoggerEntryInPayload(copy)->execution.step, 3);
    copy = {};

    QVariant value = payload.value(kRuleLoggerEntryPayloadKey);
    EXPECT_EQ(ruleLoggerEntryOwnedBy(payload), nullptr) << "a copy of its value holds it";
    value = {};

    RuleLoggerStoredEntry* owned = ruleLoggerEntryOwnedBy(payload);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned, ruleLoggerEntryInPayload(payload));
    EXPECT_EQ(owned->execution.step, 3);

    QVariantMap other{{kRuleLoggerEntryPayloadKey, QStringLiteral("not an entry")}};
    EXPECT_EQ(ruleLoggerEntryOwnedBy(other), nullptr);
}

} // namespace
} // namespace mivo
