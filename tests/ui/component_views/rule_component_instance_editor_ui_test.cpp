#include "component_views_fixture.h"
#include "model/catalog/trigger_keys.h"
#include "ui/component_views/rule_component_editor_roots.h"
#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/component_views/rule_component_unavailable_state_view.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Route = RuleInstanceEditorRoute;
using test::ComponentViewsFixture;
using test::HeldInstance;
using test::instanceOf;

RuleVariableScope scopeWith(QList<RuleAvailableVariable> common) {
    RuleVariableScope scope;
    scope.commonVariables = std::move(common);
    return scope;
}

const RuleAvailableVariable& levelVariable() {
    static const RuleAvailableVariable variable =
        test::commonVariable(QStringLiteral("common.test-level"), QStringLiteral("Test Level"),
                             RuleValueSchema(RuleValueType::number));
    return variable;
}

class InstanceEditorTest : public ::testing::Test {
protected:
    ComponentViewsFixture fixture;

    RuleInstanceEditorDecision decide(RuleNodeKind kind, const RuleComponentInstance& instance,
                                      const RuleVariableScope& scope = {}) {
        return decideInstanceEditor(kind, instance, scope, fixture.catalog, fixture.clock.now());
    }

    std::unique_ptr<RuleComponentInstanceEditorView> editor(HeldInstance& held, RuleNodeKind kind,
                                                            RuleVariableScope scope = {},
                                                            std::optional<QUuid> ruleID = std::nullopt) {
        RuleComponentInstanceEditorInputs inputs;
        inputs.ruleID = ruleID;
        inputs.nodeKind = kind;
        inputs.variableScope = std::move(scope);
        inputs.instance = held.binding();
        inputs.triggerPickerParameterID = {[] { return std::optional<QString>(); },
                                           [](const std::optional<QString>&) {
                                           }};
        auto view = std::make_unique<RuleComponentInstanceEditorView>(fixture.services, std::move(inputs));
        view->resize(420, 200);
        view->show();
        return view;
    }
};

TEST_F(InstanceEditorTest, DispatchByNodeKindAndKey) {
    const RuleComponentInstance conditionOnLevel = test::conditionOn(
        levelVariable().reference, RuleValueOperator::equals, RuleComponentValue::number(3));
    struct Case {
        const char* name;
        RuleNodeKind kind;
        RuleComponentInstance instance;
        RuleVariableScope scope;
        Route expected;
    };
    const QList<Case> cases = {
        {"a condition node takes the condition path even for an action key",
         RuleNodeKind::condition,
         instanceOf("action.control.wait-until"),
         {},
         Route::unavailableState},
        {"a resolved condition gets its card", RuleNodeKind::condition, conditionOnLevel,
         scopeWith({levelVariable()}), Route::conditionCard},
        {"a condition whose named variable is gone keeps a card",
         RuleNodeKind::condition,
         conditionOnLevel,
         {},
         Route::conditionVariableUnavailableCard},
        {"a trigger node never gets a special editor",
         RuleNodeKind::trigger,
         instanceOf("action.control.wait-until"),
         {},
         Route::unavailableState},
        {"a trigger", RuleNodeKind::trigger, instanceOf(TriggerKeys::scriptShell), {}, Route::triggerCard},
        {"an unknown action",
         RuleNodeKind::action,
         instanceOf("action.no.such"),
         {},
         Route::unavailableState},
        {"wait until",
         RuleNodeKind::action,
         instanceOf("action.control.wait-until"),
         {},
         Route::waitUntilEditor},
        {"show content",
         RuleNodeKind::action,
         instanceOf("action.feedback.show-text-or-image"),
         {},
         Route::showContentEditor},
        {"set custom variable",
         RuleNodeKind::action,
         instanceOf("action.variable.set-custom"),
         {},
         Route::setCustomVariableEditor},
        {"stop rule",
         RuleNodeKind::action,
         instanceOf("action.control.stop-rule"),
         {},
         Route::controlRuleEditor},
        {"enable rule",
         RuleNodeKind::action,
         instanceOf("action.control.enable-rule"),
         {},
         Route::controlRuleEditor},
        {"disable rule",
         RuleNodeKind::action,
         instanceOf("action.control.disable-rule"),
         {},
         Route::controlRuleEditor},
        {"another action", RuleNodeKind::action, instanceOf("action.control.delay"), {}, Route::actionCard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routeName(decide(c.kind, c.instance, c.scope).route), routeName(c.expected));
    }
}

TEST_F(InstanceEditorTest, DeprecatedSpecialActionShowsTheUnavailableState) {
    QList<RuleComponentDefinition> definitions = fixture.catalog.definitions();
    for (RuleComponentDefinition& definition : definitions) {
        if (definition.key.rawValue() == QLatin1String("action.control.wait-until")) {
            definition.availability = RuleComponentAvailability::deprecated;
        }
    }
    const RuleComponentCatalog deprecating(definitions, fixture.clock, RulePlatformFeatures::all());
    const RuleInstanceEditorDecision decision = decideInstanceEditor(
        RuleNodeKind::action, instanceOf("action.control.wait-until"), {}, deprecating, fixture.clock.now());
    EXPECT_EQ(routeName(decision.route), routeName(Route::unavailableState));
    ASSERT_TRUE(decision.unavailable);
}

TEST_F(InstanceEditorTest, UnavailableConditionWithoutVariableShowsOnlyTheState) {
    HeldInstance held{instanceOf("common.test-level")};
    auto view = editor(held, RuleNodeKind::condition);
    EXPECT_EQ(view->card(), nullptr);
    EXPECT_NE(view->content()->findChild<RuleComponentUnavailableStateView*>(), nullptr);
}

TEST_F(InstanceEditorTest, TriggerSentenceGetsTheEmptyScopeActionSentenceTheEditors) {
    const RuleVariableScope scope = scopeWith({levelVariable()});
    HeldInstance trigger{instanceOf(TriggerKeys::scriptShell)};
    auto triggerView = editor(trigger, RuleNodeKind::trigger, scope);
    EXPECT_EQ(triggerView->sentenceScope(), RuleVariableScope::empty());

    HeldInstance action{instanceOf("action.control.delay")};
    auto actionView = editor(action, RuleNodeKind::action, scope);
    EXPECT_EQ(actionView->sentenceScope(), scope);
    ASSERT_NE(actionView->card(), nullptr);
    EXPECT_NE(actionView->card()->description(), nullptr);
    EXPECT_EQ(actionView->card()->titleAccessory(), nullptr);
}

TEST_F(InstanceEditorTest, DecisionIsTakenAgainButTheViewBuiltOnlyWhenItChanges) {
    HeldInstance held{instanceOf("action.control.delay")};
    auto view = editor(held, RuleNodeKind::action);
    EXPECT_EQ(view->builds(), 1);
    held.instance.configuration.values["duration"] = RuleComponentValue::integer(4);
    view->refresh();
    EXPECT_EQ(view->builds(), 1);
    held.instance.key = RuleComponentKey(QStringLiteral("action.no.such"));
    view->refresh();
    EXPECT_EQ(view->builds(), 2);
    EXPECT_EQ(view->route(), Route::unavailableState);
}

TEST(ComponentItemCard, IconAndInsets) {
    ComponentViewsFixture fixture;
    fixture.workspace.setApplicationPath(QStringLiteral("org.example.Editor"),
                                         QStringLiteral("/usr/share/applications/editor.desktop"));
    struct Case {
        const char* name;
        std::optional<QString> bundle;
        bool showsApplication;
    };
    for (const Case& c : {Case{"no application", std::nullopt, false},
                          Case{"an application not installed", QStringLiteral("org.example.Gone"), false},
                          Case{"an installed application", QStringLiteral("org.example.Editor"), true}}) {
        SCOPED_TRACE(c.name);
        RuleComponentInstanceItemView card(
            {QStringLiteral("Title"), QStringLiteral("bolt.fill"), c.bundle, 5, 12}, &fixture.workspace,
            nullptr);
        card.setDescription(new QLabel(QStringLiteral("Description")));
        auto* footer = new QWidget;
        footer->setMinimumHeight(10);
        card.setFooter(footer);
        card.resize(360, 120);
        card.show();
        test::runQueuedCalls();
        if (c.showsApplication) {
            ASSERT_NE(card.applicationIcon(), nullptr);
            EXPECT_EQ(card.applicationIcon()->path(),
                      QStringLiteral("/usr/share/applications/editor.desktop"));
            EXPECT_EQ(card.applicationIcon()->sizeHint(), QSize(12, 12));
            EXPECT_EQ(card.symbol(), nullptr);
        } else {
            ASSERT_NE(card.symbol(), nullptr);
            EXPECT_EQ(card.applicationIcon(), nullptr);
            EXPECT_EQ(card.symbol()->size(), QSize(12, 12));
            EXPECT_EQ(card.symbol()->color(), appPaletteOf(&card).secondaryText);
        }
        // The header is inset 12 and 10; the footer spans the card's inner width.
        const QRect title = card.titleLabel()->geometry();
        const QPoint titleInHeader = card.titleLabel()->mapTo(card.header(), QPoint(0, 0));
        EXPECT_EQ(titleInHeader.y() <= 10 + 1 && titleInHeader.y() >= 10 - 6, true) << titleInHeader.y();
        EXPECT_EQ(card.symbol() ? card.symbol()->mapTo(card.header(), QPoint(0, 0)).x()
                                : card.applicationIcon()->mapTo(card.header(), QPoint(0, 0)).x(),
                  12);
        EXPECT_EQ(card.footer()->width(), card.header()->width());
        EXPECT_EQ(card.footer()->mapTo(card.header()->parentWidget(), QPoint(0, 0)).x(), 0);
        Q_UNUSED(title);
        // Never interactive.
        EXPECT_FALSE(card.shell()->style().isInteractive);
        EXPECT_FALSE(card.shell()->style().hoverBackgroundColor);
        EXPECT_FALSE(card.shell()->style().hoverBorderColor);
    }
}

TEST(UnavailableState, HeadlineAndActionLine) {
    RuleComponentUnavailablePresentation presentation;
    presentation.status = QStringLiteral("This **Action** is no longer supported");
    const std::vector<EmphasisRun> plain = unavailableHeadlineRuns(presentation);
    EXPECT_EQ(plain, (std::vector<EmphasisRun>{
                         {"This ", false}, {"Action", true}, {" is no longer supported", false}}));

    presentation.title = QStringLiteral("Old <b>Thing</b>");
    const std::vector<EmphasisRun> titled = unavailableHeadlineRuns(presentation);
    ASSERT_EQ(titled.size(), 5u);
    EXPECT_EQ(titled[3], (EmphasisRun{": ", false}));
    EXPECT_EQ(titled[4], (EmphasisRun{QString(QChar(0x201C)) + "Old <b>Thing</b>" + QChar(0x201D), true}));

    RuleComponentUnavailableStateView replace(presentation, {});
    EXPECT_EQ(replace.updateLink(), nullptr);
    EXPECT_EQ(replace.actionText()->text(), QStringLiteral("Change or remove it."));
    // The title is shown as text, never as mark-up, and no asterisks show.
    EXPECT_FALSE(replace.headline()->text().contains(QStringLiteral("<b>")));
    EXPECT_FALSE(replace.headline()->text().contains(QStringLiteral("**")));

    int opened = 0;
    presentation.detail = RuleComponentUnavailableDetail::updateOrReplace;
    RuleComponentUnavailableStateView update(presentation, [&opened] { ++opened; });
    ASSERT_NE(update.updateLink(), nullptr);
    EXPECT_EQ(update.updateLink()->configuration().title, QStringLiteral("Update Mivo"));
    EXPECT_EQ(update.actionText()->text(), QStringLiteral(", or change/remove it."));
    update.updateLink()->configuration().action();
    EXPECT_EQ(opened, 1);
}

TEST_F(InstanceEditorTest, RootWithConstantBindingsShowsTheInstanceAndChangesNothing) {
    RuleComponentInstance stored = instanceOf("action.control.delay");
    RuleComponentInstanceEditorRootView root(
        fixture.services,
        RuleComponentInstanceEditorRootView::constantInputs(RuleNodeKind::action, {}, stored));
    root.resize(420, 200);
    root.show();
    test::runQueuedCalls();
    ASSERT_NE(root.editor()->card(), nullptr);
    const auto* sentence = root.editor()->card()->findChild<RuleComponentInlineDescriptionView*>();
    ASSERT_NE(sentence, nullptr);
    ASSERT_FALSE(sentence->partSlots().isEmpty());
    // An edit through the inner editor's binding goes nowhere.
    RuleComponentInstance edited = stored;
    edited.configuration.values["duration"] = RuleComponentValue::integer(9);
    root.editor()->inputs().instance.set(edited);
    root.refresh();
    EXPECT_EQ(root.editor()->inputs().instance.get(), stored);
}

TEST_F(InstanceEditorTest, RootWithLiveBindingPassesEditsToTheHostAtOnce) {
    HeldInstance held{instanceOf("action.control.delay")};
    RuleComponentInstanceEditorInputs inputs =
        RuleComponentInstanceEditorRootView::constantInputs(RuleNodeKind::action, {}, held.instance);
    inputs.instance = held.binding();
    RuleComponentInstanceEditorRootView root(fixture.services, std::move(inputs));
    root.resize(420, 200);
    root.show();
    test::runQueuedCalls();
    auto* field = root.findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, "7");
    EXPECT_GE(held.writes, 1);
    ASSERT_NE(held.entry("duration"), nullptr);
}

} // namespace
} // namespace mivo
