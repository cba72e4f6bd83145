#include "engine/actions/rule_action_output_store.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

class RuleActionOutputStoreTest : public ::testing::Test {
protected:
    RuleActionOutputStore store;
    QUuid node = QUuid::createUuid();
    QUuid instance = QUuid::createUuid();

    RuleVariableReference
    reference(const QString& key,
              RuleVariableReference::Source source = RuleVariableReference::Source::action) const {
        return {source, node, instance, key};
    }
};

TEST_F(RuleActionOutputStoreTest, RetiredKeysAreStoredUnderTheirCurrentForm) {
    store.record({{QStringLiteral("action.desktop.toggle"), RuleComponentValue::boolean(true)},
                  {QStringLiteral("trigger.application-window.window-focus-changed.title"),
                   RuleComponentValue::string(QStringLiteral("t"))}},
                 node, instance);
    EXPECT_EQ(store.value(reference(QStringLiteral("action.desktop.toggle-showing-desktop"))),
              RuleComponentValue::boolean(true));
    EXPECT_EQ(store.value(reference(QStringLiteral("action.desktop.toggle"))), std::nullopt);
    EXPECT_EQ(
        store.value(reference(QStringLiteral("trigger.application-window.focused-window-changed.title"))),
        RuleComponentValue::string(QStringLiteral("t")));
}

TEST_F(RuleActionOutputStoreTest, ReadsOnlyTheExactActionReferenceAndKeepsTheLastValue) {
    const QString key = QStringLiteral("action.read-text-file.contents");
    store.record({{key, RuleComponentValue::string(QStringLiteral("first"))}}, node, instance);
    store.record({{key, RuleComponentValue::string(QStringLiteral("second"))}}, node, instance);
    EXPECT_EQ(store.value(reference(key)), RuleComponentValue::string(QStringLiteral("second")));
    EXPECT_EQ(store.value(reference(key, RuleVariableReference::Source::trigger)), std::nullopt);
    EXPECT_EQ(store.value(reference(key, RuleVariableReference::Source::common)), std::nullopt);
    EXPECT_EQ(store.value({RuleVariableReference::Source::action, QUuid::createUuid(), instance, key}),
              std::nullopt);
    EXPECT_EQ(store.value({RuleVariableReference::Source::action, node, QUuid::createUuid(), key}),
              std::nullopt);
}

} // namespace
} // namespace mivo
