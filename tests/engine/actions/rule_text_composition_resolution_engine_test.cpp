#include "action_test_fixture.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "support/task_helpers.h"

#include <QHash>
#include <cmath>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;

RuleAvailableVariable commonVariable(const char* key, RuleValueSchema schema,
                                     QList<RuleSystemPermissionRequirement> permissions = {}) {
    RuleAvailableVariable variable;
    variable.reference = ActionRuleFixture::commonReference(key);
    variable.schema = std::move(schema);
    variable.requiredPermissions = std::move(permissions);
    return variable;
}

RuleTextFragment literal(const char* text) {
    return {RuleTextFragmentSource::customText, QString::fromUtf8(text), {}};
}
RuleTextFragment variable(const char* key) {
    return {RuleTextFragmentSource::variable, {}, ActionRuleFixture::commonReference(key)};
}

/// Common variables of every interesting type, read through a provider that counts reads.
class TextCompositionTest : public ::testing::Test {
protected:
    ActionRuleFixture fixture;
    RuleComponentValue::Dictionary values{
        {QStringLiteral("common.test-number"), RuleComponentValue::number(2.5)},
        {QStringLiteral("common.test-integer"), RuleComponentValue::number(3)},
        {QStringLiteral("common.test-array"), RuleComponentValue::array({})},
        {QStringLiteral("common.test-guarded"), RuleComponentValue::string(QStringLiteral("secret"))},
        {QStringLiteral("common.test-text"), RuleComponentValue::string(QStringLiteral("abc"))},
    };
    QHash<QString, int> reads;
    RuleVariableScope scope = test::commonScope({
        commonVariable("common.test-number", RuleValueSchema(RuleValueType::number)),
        commonVariable("common.test-integer", RuleValueSchema(RuleValueType::integer)),
        commonVariable("common.test-array", RuleValueSchema(RuleValueType::array),
                       {RuleSystemPermissionRequirement::accessibility}),
        commonVariable("common.test-guarded", RuleValueSchema(RuleValueType::string),
                       {RuleSystemPermissionRequirement::screenRecording}),
        commonVariable("common.test-text", RuleValueSchema(RuleValueType::string)),
        commonVariable("common.test-empty", RuleValueSchema::dateTime()),
    });

    RuleActionContext context() {
        RuleActionContext made = fixture.context();
        made.commonVariableResolver.valueProvider = [this](const QString& key, const QDateTime&) {
            ++reads[key];
            const auto found = values.find(key);
            return found == values.end() ? std::nullopt : std::optional(found->second);
        };
        return made;
    }

    QList<RuleResolvedTextFragment> resolve(std::vector<RuleTextFragment> fragments,
                                            std::optional<RuleValueType> required = std::nullopt,
                                            RuleUnsatisfiedPermission permission = {}) {
        RuleActionContext made = context();
        auto resolver = RuleActionVariableResolver::withScope(made, scope, {});
        return runTask(resolveTextComposition(RuleTextComposition{std::move(fragments)}, made, required,
                                              std::move(resolver), std::move(permission)));
    }

    RuleTextCompositionResolutionError failure(std::vector<RuleTextFragment> fragments,
                                               std::optional<RuleValueType> required = std::nullopt,
                                               RuleUnsatisfiedPermission permission = {}) {
        try {
            resolve(std::move(fragments), required, std::move(permission));
        } catch (const RuleTextCompositionResolutionError& error) {
            return error;
        }
        ADD_FAILURE() << "the resolution should fail";
        return RuleTextCompositionResolutionError::sourceUnavailable(-1);
    }
};

TEST_F(TextCompositionTest, ResolvesEachFragmentAndReadsEachVariableOnce) {
    const QList<RuleResolvedTextFragment> fragments =
        resolve({literal("n="), variable("common.test-number"), literal(" "), variable("common.test-number"),
                 variable("common.test-empty")});
    EXPECT_EQ(joinedText(fragments), QStringLiteral("n=2.5 2.5"));
    ASSERT_EQ(fragments.size(), 5);
    EXPECT_EQ(fragments[0].resolvedValueType, QStringLiteral("string"));
    EXPECT_EQ(fragments[1], fragments[3]);
    EXPECT_EQ(fragments[1].resolvedValueType, QStringLiteral("number"));
    // A variable without a value gives an empty text typed as declared.
    EXPECT_EQ(fragments[4].text, QString());
    EXPECT_EQ(fragments[4].resolvedValueType, QStringLiteral("date"));
    EXPECT_EQ(reads.value(QStringLiteral("common.test-number")), 1);

    EXPECT_TRUE(resolve({}).isEmpty());
    EXPECT_EQ(joinedText({}), QString());
}

TEST_F(TextCompositionTest, FailuresNameTheFragmentAndStopBeforeReading) {
    // Arrays never become text: refused before the permission check or a read.
    RuleTextCompositionResolutionError array = failure({literal("x"), variable("common.test-array")});
    EXPECT_EQ(array.kind(), RuleTextCompositionResolutionError::Case::unsupportedValueType);
    EXPECT_EQ(array.index(), 1);
    EXPECT_EQ(array.declaredValueType(), QStringLiteral("array"));
    EXPECT_FALSE(array.value());

    RuleTextCompositionResolutionError mismatch = failure({variable("common.test-integer")});
    EXPECT_EQ(mismatch.kind(), RuleTextCompositionResolutionError::Case::valueTypeMismatch);
    EXPECT_EQ(mismatch.value(), RuleComponentValue::number(3));

    RuleTextCompositionResolutionError required =
        failure({variable("common.test-number")}, RuleValueType::string);
    EXPECT_EQ(required.kind(), RuleTextCompositionResolutionError::Case::unsupportedValueType);
    EXPECT_EQ(required.declaredValueType(), QStringLiteral("number"));

    const RuleSystemPermissionState denied{RuleSystemPermissionRequirement::screenRecording,
                                           RuleSystemPermissionStatus::denied};
    RuleTextCompositionResolutionError permission = failure(
        {variable("common.test-text"), variable("common.test-guarded")}, std::nullopt,
        [&](const QList<RuleSystemPermissionRequirement>& list) -> std::optional<RuleSystemPermissionState> {
            return list.contains(denied.requirement) ? std::optional(denied) : std::nullopt;
        });
    EXPECT_EQ(permission.kind(), RuleTextCompositionResolutionError::Case::permissionUnavailable);
    EXPECT_EQ(permission.index(), 1);
    EXPECT_EQ(permission.permission(), denied);

    RuleTextCompositionResolutionError unknown = failure({variable("common.test-missing")});
    EXPECT_EQ(unknown.kind(), RuleTextCompositionResolutionError::Case::sourceUnavailable);

    EXPECT_EQ(reads.value(QStringLiteral("common.test-array")), 0);
    EXPECT_EQ(reads.value(QStringLiteral("common.test-guarded")), 0);
}

TEST_F(TextCompositionTest, NumbersReadAsPlainText) {
    const struct {
        double number;
        const char* text;
    } cases[] = {{2.0, "2"}, {2.5, "2.5"}, {1e19, "1e+19"}, {-0.0, "0"}};
    for (const auto& entry : cases) {
        values[QStringLiteral("common.test-number")] = RuleComponentValue::number(entry.number);
        EXPECT_EQ(joinedText(resolve({variable("common.test-number")})), QString::fromLatin1(entry.text));
    }
}

TEST_F(TextCompositionTest, ActionOutputsAreReadFromTheRunsStore) {
    RuleActionContext made = fixture.context();
    const RuleVariableReference input = fixture.actionReference(fixture.producer, fixture.actionNodeID);
    made.actionOutputs->record({{input.key, RuleComponentValue::string(QStringLiteral("typed"))}},
                               fixture.actionNodeID, fixture.producer.id);
    const RuleTextComposition composition{{literal("> "), {RuleTextFragmentSource::variable, {}, input}}};
    EXPECT_EQ(joinedText(runTask(resolveTextComposition(composition, made))), QStringLiteral("> typed"));

    const RuleVariableReference below = fixture.actionReference(fixture.below, fixture.belowNodeID);
    try {
        runTask(resolveTextComposition(RuleTextComposition{{{RuleTextFragmentSource::variable, {}, below}}},
                                       made));
        ADD_FAILURE() << "an output below the action is out of reach";
    } catch (const RuleTextCompositionResolutionError& error) {
        EXPECT_EQ(error.kind(), RuleTextCompositionResolutionError::Case::sourceUnavailable);
    }
}

} // namespace
} // namespace mivo
