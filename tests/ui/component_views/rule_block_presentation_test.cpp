#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "support/rule_node_builder.h"
#include "ui/component_views/rule_block_presentation.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

RuleComponentInstance instance(const QString& key, RuleComponentValue::Dictionary values = {}) {
    return {QUuid::createUuid(), RuleComponentKey(key), {std::move(values)}};
}

RuleComponentValue::Dictionary commonReference(const QString& key) {
    return {{"variableSource", RuleComponentValue::string("common")},
            {"variableKey", RuleComponentValue::string(key)},
            {"operator", RuleComponentValue::string("equals")}};
}

TEST(RuleComponentDisplayTitle, ComesFromTheCatalogueOrTheTestedVariable) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    const RuleNode root = ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {});
    const QString setCustomTitle =
        localizedComponentTitle(*catalog.definition(RuleComponentKey("action.variable.set-custom")));

    struct Case {
        const char* name;
        RuleComponentInstance instance;
        RuleNodeKind kind;
        std::optional<QString> title;
    };
    const std::vector<Case> cases{
        {"custom variable condition", instance("action.set-custom-variable.counter"), RuleNodeKind::condition,
         setCustomTitle},
        {"common variable condition",
         instance("common.clipboard-text", commonReference("common.clipboard-text")), RuleNodeKind::condition,
         QStringLiteral("Current Clipboard Text")},
        {"condition without a reference", instance("common.clipboard-text"), RuleNodeKind::condition,
         std::nullopt},
        {"condition on an unknown variable", instance("common.nothing", commonReference("common.nothing")),
         RuleNodeKind::condition, std::nullopt},
        {"action", instance("action.variable.set-custom"), RuleNodeKind::action, setCustomTitle},
        {"unknown action", instance("action.nothing"), RuleNodeKind::action, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleComponentDisplayTitle(c.instance, c.kind, &root, catalog), c.title) << c.name;
    }
    const RuleComponentCatalog empty({}, clock);
    EXPECT_EQ(
        ruleComponentDisplayTitle(instance("action.variable.set-custom"), RuleNodeKind::action, &root, empty),
        std::nullopt);
}

} // namespace
} // namespace mivo::test
