#include "action_test_fixture.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_registry.h"
#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_text_composition.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ActionRuleFixture;
using test::runTask;

class NamedHandler final : public RuleActionHandler {
public:
    NamedHandler(QString key, QString name)
        : m_key(std::move(key))
        , m_name(std::move(name)) {}
    RuleComponentKey componentKey() const override { return m_key; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext) const override {
        co_return RuleActionExecutionResult{{}, {}, RuleActionOutcome::succeeded({m_name})};
    }
    const QString& name() const { return m_name; }

private:
    RuleComponentKey m_key;
    QString m_name;
};

RuleComponentValue::Dictionary message(const QString& text) {
    return {{QStringLiteral("message"),
             RuleComponentValue::array({RuleComponentValue::dictionary(
                 {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("custom-text"))},
                  {QStringLiteral("text"), RuleComponentValue::string(text)}})})}};
}

struct PrepareCase {
    const char* name;
    std::function<RuleComponentInstance(const RuleComponentCatalog&)> instance;
    bool platformLacksEverything = false;
    std::optional<RuleActionExecutionError::Case> expected;
    QString detail{}; ///< the parameter id, or the permission's raw value
};

class RuleActionRegistryTest : public ::testing::Test {
protected:
    ActionRuleFixture fixture;
    int prepareCalls = 0;
    QList<RuleSystemPermissionRequirement> refreshed;
    RuleActionPermissions deniedAccessibility{
        .prepareAutomationTargets = [this](QList<RuleSystemPermissionRequirement>) -> QCoro::Task<void> {
            ++prepareCalls;
            co_return;
        },
        .refreshStatuses = [this](QList<RuleSystemPermissionRequirement> list) -> QCoro::Task<void> {
            refreshed = list;
            co_return;
        },
        .unsatisfiedRequirements =
            [](const QList<RuleSystemPermissionRequirement>& list) {
                QList<RuleSystemPermissionState> states;
                for (RuleSystemPermissionRequirement requirement : list) {
                    if (requirement == RuleSystemPermissionRequirement::accessibility) {
                        states.append({requirement, RuleSystemPermissionStatus::denied});
                    }
                }
                return states;
            },
    };

    RuleActionRegistry registry(const RuleComponentCatalog& catalog) {
        return RuleActionRegistry(
            {std::make_shared<NamedHandler>(QStringLiteral("action.test.echo"), "first")}, catalog, {},
            deniedAccessibility);
    }

    /// The rule with `instance` in place of the running action.
    AutomationRule ruleWith(const RuleComponentInstance& instance) {
        AutomationRule rule = fixture.rule;
        rule.ruleData.children[0].instances[1] = instance;
        return rule;
    }
};

TEST_F(RuleActionRegistryTest, PrepareChecksInOrderAndHandlerLookupFollows) {
    const auto withKey = [](const char* key, RuleComponentValue::Dictionary values = {}) {
        return [=](const RuleComponentCatalog&) {
            return ActionRuleFixture::instance(key, values);
        };
    };
    RuleComponentValue::Dictionary badCount = message(QStringLiteral("hi"));
    badCount.insert_or_assign(QStringLiteral("count"), RuleComponentValue::string(QStringLiteral("three")));
    RuleComponentValue::Dictionary twoMessages = message(QStringLiteral("hi"));
    const RuleComponentValue fragment =
        message(QStringLiteral("hi")).at(QStringLiteral("message")).asArray()->front();
    twoMessages[QStringLiteral("message")] = RuleComponentValue::array({fragment, fragment});
    const std::vector<PrepareCase> cases{
        // A trigger's configuration would be missing its parameters: the kind is checked first.
        {"trigger key", withKey(TriggerKeys::systemIdle.data()), false,
         RuleActionExecutionError::Case::invalidDefinitionKind},
        {"unknown key", withKey("action.test.nothing"), false,
         RuleActionExecutionError::Case::definitionUnavailable},
        {"deprecated", withKey("action.test.retired"), false,
         RuleActionExecutionError::Case::componentUnavailable},
        {"platform lacks it", withKey("action.run-apple-script"), true,
         RuleActionExecutionError::Case::componentUnavailable},
        {"missing parameter", withKey("action.test.echo"), false,
         RuleActionExecutionError::Case::missingRequiredParameter, QStringLiteral("message")},
        {"two fragments for one text", withKey("action.test.echo", twoMessages), false,
         RuleActionExecutionError::Case::invalidParameterCardinality, QStringLiteral("message")},
        {"wrong type", withKey("action.test.echo", badCount), false,
         RuleActionExecutionError::Case::invalidParameterType, QStringLiteral("count")},
        {"denied permission", withKey("action.test.guarded"), false,
         RuleActionExecutionError::Case::permissionUnavailable, QStringLiteral("accessibility")},
        {"prepared", withKey("action.test.echo", message(QStringLiteral("hi"))), false, std::nullopt},
    };
    const RuleComponentCatalog bare(test::actionTestDefinitions(fixture.clock), fixture.clock,
                                    RulePlatformFeatures::none());
    for (const PrepareCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        const RuleComponentCatalog& catalog = entry.platformLacksEverything ? bare : fixture.catalog;
        const RuleComponentInstance instance = entry.instance(catalog);
        try {
            const RuleTypedConfiguration typed =
                runTask(registry(catalog).prepareAction(instance, ruleWith(instance)));
            EXPECT_FALSE(entry.expected);
            EXPECT_NE(typed.value(QStringLiteral("message")), nullptr);
        } catch (const RuleActionExecutionError& error) {
            ASSERT_TRUE(entry.expected) << error.what();
            EXPECT_EQ(error.kind(), *entry.expected);
            EXPECT_EQ(error.message(), error.code());
            if (error.permission()) {
                EXPECT_EQ(rawValue(*error.permission()), entry.detail);
            } else if (!entry.detail.isEmpty()) {
                EXPECT_EQ(error.name(), entry.detail);
            }
            if (*entry.expected == RuleActionExecutionError::Case::componentUnavailable &&
                !entry.platformLacksEverything) {
                EXPECT_EQ(error.availability(), RuleComponentAvailability::deprecated);
            }
        }
    }
    // The guarded action is refused after the automation targets were prepared and the states refreshed.
    EXPECT_GE(prepareCalls, 2);
    try {
        registry(fixture.catalog).handler(RuleComponentKey(QStringLiteral("action.test.guarded")));
        ADD_FAILURE() << "no handler expected";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_handler_unavailable"));
        EXPECT_EQ(error.message(), QStringLiteral("action_handler_unavailable"));
    }
}

TEST_F(RuleActionRegistryTest, PermissionsOfReferencedVariablesJoinTheDefinitionsOnes) {
    // "common.focused-window" is read through Accessibility; the echo action needs nothing itself.
    RuleComponentInstance instance = ActionRuleFixture::instance("action.test.echo");
    instance.configuration.values[QStringLiteral("message")] =
        RuleComponentValue::array({RuleTextFragment{
            RuleTextFragmentSource::variable, {}, ActionRuleFixture::commonReference("common.focused-window")}
                                       .componentValue()});
    const QList<RuleSystemPermissionRequirement> needed =
        fixture.catalog.definition(RuleComponentKey(QStringLiteral("action.test.echo")))->requiredPermissions;
    EXPECT_TRUE(needed.isEmpty());
    try {
        runTask(registry(fixture.catalog).prepareAction(instance, ruleWith(instance)));
        ADD_FAILURE() << "the variable's permission should block the action";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.kind(), RuleActionExecutionError::Case::permissionUnavailable);
    }
    EXPECT_TRUE(refreshed.contains(RuleSystemPermissionRequirement::accessibility));
}

TEST_F(RuleActionRegistryTest, TheLaterOfTwoHandlersServesTheKey) {
    const auto first = std::make_shared<NamedHandler>(QStringLiteral("action.test.echo"), "first");
    const auto second = std::make_shared<NamedHandler>(QStringLiteral("action.test.echo"), "second");
    const RuleActionRegistry registry({first, second}, fixture.catalog, {}, {});
    EXPECT_EQ(registry.handlersByKey().size(), 1u);
    EXPECT_EQ(registry.handler(RuleComponentKey(QStringLiteral("action.test.echo"))), second);
}

TEST_F(RuleActionRegistryTest, ValidateOutputsChecksDeclarationTypeAndRequiredOnlyOnSuccess) {
    const RuleActionRegistry registry({}, fixture.catalog, {}, {});
    const RuleComponentInstance& ask = fixture.producer;
    const auto input = QStringLiteral("action.ask-for-input.input");
    const auto number = QStringLiteral("action.ask-for-input.input-number");
    const auto continued = QStringLiteral("action.ask-for-input.continued");
    struct Case {
        const char* name;
        RuleComponentValue::Dictionary outputs;
        bool checksRequired;
        std::optional<RuleActionExecutionError::Case> expected;
    };
    const std::vector<Case> cases{
        {"undeclared on failure",
         {{QStringLiteral("action.ask-for-input.other"), RuleComponentValue::boolean(true)}},
         false,
         RuleActionExecutionError::Case::undeclaredOutput},
        {"integer for number", {{number, RuleComponentValue::integer(3)}}, false, std::nullopt},
        {"null",
         {{number, RuleComponentValue::null()}},
         false,
         RuleActionExecutionError::Case::invalidOutputType},
        {"text for boolean",
         {{continued, RuleComponentValue::string(QStringLiteral("yes"))}},
         false,
         RuleActionExecutionError::Case::invalidOutputType},
        {"failed without required",
         {{input, RuleComponentValue::string(QStringLiteral("a"))}},
         false,
         std::nullopt},
        {"succeeded without required",
         {{input, RuleComponentValue::string(QStringLiteral("a"))}},
         true,
         RuleActionExecutionError::Case::missingRequiredOutput},
        {"succeeded complete",
         {{input, RuleComponentValue::string(QStringLiteral("a"))},
          {continued, RuleComponentValue::boolean(true)}},
         true,
         std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        try {
            registry.validateOutputs(entry.outputs, ask, entry.checksRequired);
            EXPECT_FALSE(entry.expected);
        } catch (const RuleActionExecutionError& error) {
            ASSERT_TRUE(entry.expected) << error.what();
            EXPECT_EQ(error.kind(), *entry.expected);
        }
    }
}

TEST(RuleActionOutputTypes, IntegersStandForNumbersButNotTheOtherWayRound) {
    EXPECT_TRUE(valueMatchesDeclaredType(RuleComponentValue::integer(2), RuleValueType::number));
    EXPECT_TRUE(valueMatchesDeclaredType(RuleComponentValue::integer(2), RuleValueType::integer));
    EXPECT_FALSE(valueMatchesDeclaredType(RuleComponentValue::number(2), RuleValueType::integer));
    EXPECT_FALSE(valueMatchesDeclaredType(RuleComponentValue::null(), RuleValueType::string));
    EXPECT_FALSE(valueMatchesDeclaredType(RuleComponentValue::stringList({}), RuleValueType::string));
    EXPECT_TRUE(valueMatchesDeclaredType(RuleComponentValue::array({}), RuleValueType::array));
}

} // namespace
} // namespace mivo
