#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/rule_component_definition.h"
#include "model/document/automation_rule.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "model/test_values.h"
#include "model/validation/rule_component_specific_checks.h"
#include "model/validation/rule_draft_validator.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Permission = RuleSystemPermissionRequirement;
using Values = RuleComponentValue::Dictionary;
using test::uuid;
using test::value;

const QString kAccessibility = QStringLiteral("Allow Accessibility access.");

/// An operation that reports the first requirement of a list that is in `missing`.
RuleUnsatisfiedPermission missingPermissions(QList<Permission> missing) {
    return [missing](const QList<Permission>& requirements) -> std::optional<RuleSystemPermissionState> {
        for (Permission requirement : requirements) {
            if (missing.contains(requirement)) {
                return RuleSystemPermissionState{requirement, RuleSystemPermissionStatus::denied};
            }
        }
        return std::nullopt;
    };
}

RuleUnsatisfiedPermission nothingMissing() { return missingPermissions({}); }

RuleComponentInstance instance(int id, const QString& key, const char* values = "{}") {
    return {uuid(id), RuleComponentKey(key), {*value(values).asDictionary()}};
}

RuleNode withInstances(RuleNode node, std::vector<RuleComponentInstance> instances) {
    node.instances = std::move(instances);
    return node;
}

RuleVariableReference actionReference(const QString& key, int node = 50, int producer = 51) {
    return {RuleVariableReference::Source::action, uuid(node), uuid(producer), key};
}

RuleVariableReference commonReference(const QString& key) {
    return {RuleVariableReference::Source::common, std::nullopt, std::nullopt, key};
}

/// The flat reference keys of `reference` merged into the dictionary `json`.
RuleComponentValue withReference(const char* json, const RuleVariableReference& reference) {
    Values merged = *value(json).asDictionary();
    const RuleComponentValue keys = RuleVariableReference::componentValue(reference);
    for (const auto& [key, entry] : *keys.asDictionary()) {
        merged.insert_or_assign(key, entry);
    }
    return RuleComponentValue::dictionary(std::move(merged));
}

RuleComponentValue sourced(const RuleVariableReference& reference) {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("variable"))},
         {QStringLiteral("variable"), RuleVariableReference::componentValue(reference)}});
}

RuleComponentValue fragments(std::vector<RuleComponentValue> elements) {
    return RuleComponentValue::array(std::move(elements));
}

RuleComponentValue variableFragment(const RuleVariableReference& reference) {
    return withReference(R"({"source": "variable"})", reference);
}

RuleComponentValue textFragment(const QString& text) {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("custom-text"))},
         {QStringLiteral("text"), RuleComponentValue::string(text)}});
}

RuleAvailableVariable available(const RuleVariableReference& reference, const QString& title,
                                const RuleValueSchema& schema) {
    RuleAvailableVariable variable;
    variable.reference = reference;
    variable.title = title;
    variable.schema = schema;
    return variable;
}

class InstanceValidationTest : public ::testing::Test {
protected:
    std::optional<QString> check(const RuleComponentInstance& checked, RuleNodeKind kind,
                                 const std::optional<RuleVariableScope>& scope = std::nullopt,
                                 const RuleUnsatisfiedPermission& permission = nothingMissing(),
                                 const RuleNode* root = nullptr) const {
        return RuleDraftValidator::validateInstance(checked, kind, catalog, root, scope, permission);
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
};

TEST_F(InstanceValidationTest, SelectionAndSupportComeBeforeEverythingElse) {
    using Kind = RuleNodeKind;
    const RuleUnsatisfiedPermission everythingMissing =
        missingPermissions(allRuleSystemPermissionRequirements());
    struct Case {
        const char* key;
        Kind kind;
        const char* expected;
    };
    const Case cases[] = {
        {"component.unselected", Kind::trigger, "Select a trigger."},
        {"component.unselected", Kind::action, "Select an action."},
        // A condition node never asks for a selection: its instance names a variable.
        {"component.unselected", Kind::condition, "Select a valid condition."},
        {"trigger.system.gone", Kind::trigger, "Select a valid trigger."},
        // An action in a trigger node is unknown there, whatever permissions it lacks.
        {"action.system.move-mouse", Kind::trigger, "Select a valid trigger."},
        {TriggerKeys::systemWake.data(), Kind::action, "Select a valid action."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(check(instance(1, QString::fromLatin1(c.key)), c.kind, std::nullopt, everythingMissing),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(InstanceValidationTest, UnsupportedComponentGetsItsUnavailableMessage) {
    const RuleComponentCatalog limited =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::none());
    const RuleComponentInstance shortcut = instance(1, QStringLiteral("action.run-shortcut"));
    const RuleComponentSupportState state = limited.supportState(RuleComponentKind::action, shortcut);
    ASSERT_EQ(state.state, RuleComponentSupportState::Case::unsupported);
    EXPECT_EQ(RuleDraftValidator::validateInstance(shortcut, RuleNodeKind::action, limited, nullptr,
                                                   std::nullopt, nothingMissing()),
              state.unavailablePresentation(RuleComponentKind::action)->validationMessage);
}

TEST_F(InstanceValidationTest, ComponentPermissionBeatsParameterProblems) {
    const RuleComponentInstance unsetPoint =
        instance(1, QStringLiteral("action.system.move-mouse"), R"({"position": null})");
    EXPECT_EQ(check(unsetPoint, RuleNodeKind::action, std::nullopt,
                    missingPermissions({Permission::accessibility})),
              kAccessibility);
    EXPECT_EQ(check(unsetPoint, RuleNodeKind::action), QStringLiteral("Choose a point."));
    // An empty operation reports nothing missing.
    EXPECT_EQ(RuleDraftValidator::validateInstance(unsetPoint, RuleNodeKind::action, catalog, nullptr,
                                                   std::nullopt, RuleUnsatisfiedPermission()),
              QStringLiteral("Choose a point."));
}

TEST_F(InstanceValidationTest, APermissionWithTheSystemsOwnWordsSaysThem) {
    // The browser's extension, missing: the readiness line names it as the system does.
    const QString words = QStringLiteral("Add Mivo's extension to Chromium (Settings \u2192 Permissions).");
    const RuleUnsatisfiedPermission noExtension =
        [words](const QList<Permission>& requirements) -> std::optional<RuleSystemPermissionState> {
        if (!requirements.contains(Permission::automationGoogleChrome)) {
            return std::nullopt;
        }
        return RuleSystemPermissionState{Permission::automationGoogleChrome,
                                         RuleSystemPermissionStatus::notDetermined, words};
    };
    const RuleComponentInstance getTab =
        instance(1, QStringLiteral("action.integration.chrome.get-current-tab"));
    EXPECT_EQ(check(getTab, RuleNodeKind::action, std::nullopt, noExtension), words);
    EXPECT_EQ(
        check(getTab, RuleNodeKind::action, std::nullopt,
              missingPermissions({Permission::automationGoogleChrome})),
        QStringLiteral("Add Mivo's extension to the browser and turn it on (Settings \u2192 Permissions)."));
}

TEST_F(InstanceValidationTest, VariablePermissionComesOnlyWhenEverythingElseIsFine) {
    // The confirmation itself needs nothing; the focused window's title needs Accessibility.
    const RuleComponentValue title =
        fragments({variableFragment(commonReference(QStringLiteral("common.focused-window-title")))});
    const auto confirmation = [&](RuleComponentValue message) {
        RuleComponentInstance result = instance(1, QStringLiteral("action.feedback.show-confirmation"));
        result.configuration.values = {
            {QStringLiteral("title"), title},
            {QStringLiteral("content"), std::move(message)},
            {QStringLiteral("stopsRuleWhenCancelled"), RuleComponentValue::boolean(true)}};
        return result;
    };
    const RuleUnsatisfiedPermission noAccessibility = missingPermissions({Permission::accessibility});
    EXPECT_EQ(check(confirmation(fragments({textFragment(QString())})), RuleNodeKind::action, std::nullopt,
                    noAccessibility),
              QStringLiteral("Enter the message."));
    EXPECT_EQ(check(confirmation(fragments({textFragment(QStringLiteral("Go on?"))})), RuleNodeKind::action,
                    std::nullopt, noAccessibility),
              kAccessibility);
    EXPECT_EQ(check(confirmation(fragments({textFragment(QStringLiteral("Go on?"))})), RuleNodeKind::action),
              std::nullopt);
}

TEST_F(InstanceValidationTest, ScopeIsComputedOnlyForValuesThatReferToVariables) {
    const RuleComponentDefinition& setText =
        *catalog.definition(RuleComponentKey(QStringLiteral("action.clipboard.set")));
    RuleComponentInstance plain = instance(7, QStringLiteral("action.clipboard.set"));
    plain.configuration.values[QStringLiteral("content")] = fragments({textFragment(QStringLiteral("hi"))});
    RuleComponentInstance bound = plain;
    bound.configuration.values[QStringLiteral("content")] =
        fragments({variableFragment(commonReference(QStringLiteral("common.clipboard-text")))});

    const RuleNode root = test::trigger(
        1, {withInstances(test::action(2), {bound}),
            withInstances(test::action(3), {instance(8, QStringLiteral("action.clipboard.set"))})});
    const auto scopeOf = [&](const RuleComponentInstance& checked, const RuleNode* tree) {
        return RuleDraftValidator::instanceScope(checked, RuleNodeKind::action, setText, catalog, tree);
    };

    EXPECT_EQ(scopeOf(plain, &root), std::nullopt);
    EXPECT_EQ(scopeOf(bound, nullptr), RuleVariableScope::commonOnly());
    EXPECT_EQ(scopeOf(bound, &root),
              RuleVariableScope::forInstance(bound.id, RuleNodeKind::action, root, catalog));
    RuleComponentInstance elsewhere = bound;
    elsewhere.id = uuid(99);
    EXPECT_EQ(scopeOf(elsewhere, &root), RuleVariableScope::empty());
    // In the wrong kind of node the instance is not found either: nothing is visible to it.
    EXPECT_EQ(RuleDraftValidator::instanceScope(bound, RuleNodeKind::trigger, setText, catalog, &root),
              RuleVariableScope::empty());
}

TEST_F(InstanceValidationTest, ConditionInstances) {
    struct Case {
        const char* name;
        const char* key;
        const char* values;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"weekday with an operator its schema does not list", "common.current-day-of-the-week",
         R"({"variableSource": "common", "variableKey": "common.current-day-of-the-week", "operator": "equals", "operand": "2,3"})",
         std::nullopt},
        {"weekday without days", "common.current-day-of-the-week",
         R"({"variableSource": "common", "variableKey": "common.current-day-of-the-week", "operator": "isAnyOf", "operand": ""})",
         QStringLiteral("Choose at least one day of the week.")},
        {"number compared as a set", "common.current-year",
         R"({"variableSource": "common", "variableKey": "common.current-year", "operator": "isAnyOf", "operand": 2024})",
         QStringLiteral("Choose an available condition option.")},
        {"number without operand, named by the variable", "common.current-year",
         R"({"variableSource": "common", "variableKey": "common.current-year", "operator": "greaterThan"})",
         QStringLiteral("Enter the year.")},
        {"number complete", "common.current-year",
         R"({"variableSource": "common", "variableKey": "common.current-year", "operator": "greaterThan", "operand": 2020})",
         std::nullopt},
        {"truth needs no operand", "common.vpn-is-active",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue"})",
         std::nullopt},
        {"instance key differs from the variable", "common.current-year",
         R"({"variableSource": "common", "variableKey": "common.current-month", "operator": "isAnyOf", "operand": "1"})",
         QStringLiteral("Select a valid condition.")},
        {"variable the catalogue lacks", "common.gone",
         R"({"variableSource": "common", "variableKey": "common.gone", "operator": "equals", "operand": "x"})",
         QStringLiteral("Choose another variable or remove “common.gone”.")},
        {"variable permission first", "common.focused-window-title",
         R"({"variableSource": "common", "variableKey": "common.focused-window-title", "operator": "equals"})",
         kAccessibility},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(instance(1, QString::fromLatin1(c.key), c.values), RuleNodeKind::condition,
                        std::nullopt, missingPermissions({Permission::accessibility})),
                  c.expected);
    }
}

TEST_F(InstanceValidationTest, ACommonConditionCountsOnlyInItsConditionNodeAndSpeaksTheLanguageOfTheMoment) {
    const RuleComponentInstance year = instance(
        41, QStringLiteral("common.current-year"),
        R"({"variableSource": "common", "variableKey": "common.current-year", "operator": "greaterThan"})");
    const RuleNode inTree = withInstances(test::trigger(1, {withInstances(test::condition(4), {year})}),
                                          {instance(11, TriggerKeys::systemIdle)});
    const RuleNode elsewhere = withInstances(test::trigger(1, {withInstances(test::action(4), {year})}),
                                             {instance(11, TriggerKeys::systemIdle)});
    const RuleNode without = withInstances(test::trigger(1), {instance(11, TriggerKeys::systemIdle)});
    const QString notInScope =
        unavailableVariableIncompleteMessage(RuleConditionExpression::fromInstance(year)->variable);
    const auto checkIn = [&](const RuleNode& root) {
        return check(year, RuleNodeKind::condition, std::nullopt, nothingMissing(), &root);
    };
    EXPECT_EQ(checkIn(inTree), QStringLiteral("Enter the year."));
    EXPECT_EQ(checkIn(elsewhere), notInScope) << "an action node holds no condition";
    EXPECT_EQ(checkIn(without), notInScope);

    MemorySettings settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    installLocalizationSettings(&settings);
    const std::optional<QString> translated = checkIn(inTree);
    installLocalizationSettings(nullptr);
    EXPECT_NE(translated, QStringLiteral("Enter the year."));
    EXPECT_EQ(checkIn(inTree), QStringLiteral("Enter the year."));
}

/// A component holding one parameter of every kind the binding checks look at, none required,
/// so that only the values a case sets are examined.
RuleComponentDefinition bindingsDefinition() {
    const auto parameter = [](const char* id, const RuleValueSchema& schema) {
        RuleParameterDefinition result;
        result.id = QString::fromLatin1(id);
        result.title = result.id;
        result.valueType = schema.valueType;
        result.schema = schema;
        return result;
    };
    // Takes anything, so that only the binding checks look at its value.
    RuleParameterDefinition wholeNumber = parameter("count", RuleValueSchema(RuleValueType::integer));
    wholeNumber.acceptsAnyValueType = true;
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(QStringLiteral("action.test.bindings"));
    definition.kind = RuleComponentKind::action;
    definition.category = RuleComponentCategory{QStringLiteral("Test")};
    definition.title = QStringLiteral("Bindings");
    definition.parameters = {
        parameter("amount", RuleValueSchema::number()),
        wholeNumber,
        parameter("capture", RuleValueSchema::captureTarget()),
        parameter("secondCapture", RuleValueSchema::captureTarget()),
        parameter("point", RuleValueSchema::pointTarget()),
        parameter("image", RuleValueSchema::imageSource()),
        parameter("content",
                  RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::dictionary,
                                                        .operators = QList{RuleValueOperator::exists},
                                                        .display = RuleValueDisplay::showContent})),
        parameter("file", RuleValueSchema::fileResource()),
        parameter("text", RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple)),
        parameter("otherText", RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple)),
        parameter("name", RuleValueSchema::stringComposition()),
    };
    return definition;
}

class BindingValidationTest : public ::testing::Test {
protected:
    std::optional<QString> check(Values values) const {
        RuleComponentInstance checked{
            uuid(1), RuleComponentKey(QStringLiteral("action.test.bindings")), {std::move(values)}};
        return RuleDraftValidator::validateInstance(checked, RuleNodeKind::action, catalog, nullptr, scope,
                                                    nothingMissing());
    }

    static RuleVariableScope makeScope() {
        RuleVariableScope result;
        result.actionVariableGroups.append(
            {uuid(50),
             uuid(51),
             QStringLiteral("Earlier"),
             {available(count, QStringLiteral("Count"), RuleValueSchema::number()),
              available(label, QStringLiteral("Label"), RuleValueSchema::text()),
              available(list, QStringLiteral("List"), RuleValueSchema(RuleValueType::array)),
              available(names, QStringLiteral("Names"), RuleValueSchema::textList()),
              available(info, QStringLiteral("Info"), RuleValueSchema(RuleValueType::dictionary)),
              available(window, QStringLiteral("Window"), RuleValueSchema::window()),
              available(picture, QStringLiteral("Picture"), RuleValueSchema::imageFilePath()),
              available(folder, QStringLiteral("Folder"), RuleValueSchema::folderPath())}});
        return result;
    }

    static inline const RuleVariableReference count = actionReference(QStringLiteral("test.count"));
    static inline const RuleVariableReference label = actionReference(QStringLiteral("test.label"));
    static inline const RuleVariableReference list = actionReference(QStringLiteral("test.list"));
    static inline const RuleVariableReference names = actionReference(QStringLiteral("test.names"));
    static inline const RuleVariableReference info = actionReference(QStringLiteral("test.info"));
    static inline const RuleVariableReference window = actionReference(QStringLiteral("test.window"));
    static inline const RuleVariableReference picture = actionReference(QStringLiteral("test.picture"));
    static inline const RuleVariableReference folder = actionReference(QStringLiteral("test.folder"));
    static inline const RuleVariableReference deleted =
        actionReference(QStringLiteral("test.deleted"), 60, 61);

    SimulatedClock clock;
    RuleComponentCatalog catalog{{bindingsDefinition()}, clock};
    std::optional<RuleVariableScope> scope = makeScope();
};

RuleComponentValue captureWindow(const RuleVariableReference& reference) {
    return withReference(R"({"kind": "window", "screenMode": "full-screen"})", reference);
}

RuleComponentValue point(RuleComponentValue x, RuleComponentValue y,
                         const std::optional<RuleVariableReference>& window = std::nullopt) {
    Values values{{QStringLiteral("kind"),
                   RuleComponentValue::string(window ? QStringLiteral("window") : QStringLiteral("screen"))},
                  {QStringLiteral("coordinateMode"), RuleComponentValue::string(QStringLiteral("fixed"))},
                  {QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral("DP-1"))},
                  {QStringLiteral("x"), std::move(x)},
                  {QStringLiteral("y"), std::move(y)}};
    if (window) {
        values.insert_or_assign(QStringLiteral("window"), RuleVariableReference::componentValue(*window));
    }
    return RuleComponentValue::dictionary(std::move(values));
}

RuleComponentValue imageVariable(const RuleVariableReference& reference) {
    return withReference(R"({"source": "variable"})", reference);
}

RuleComponentValue imageFolderFilteredBy(const RuleVariableReference& reference) {
    Values values =
        *value(
             R"({"source": "folder", "folderPath": "/pictures", "typeFilter": "any", "selection": "newest"})")
             .asDictionary();
    values.insert_or_assign(QStringLiteral("nameFilter"),
                            withReference(R"({"source": "variable"})", reference));
    return RuleComponentValue::dictionary(std::move(values));
}

RuleComponentValue shownContent(const char* type, RuleComponentValue payload) {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("type"), RuleComponentValue::string(QString::fromLatin1(type))},
         {QStringLiteral("payload"), std::move(payload)}});
}

TEST_F(BindingValidationTest, EachBindingMustNameAVisibleVariableOfAFittingKind) {
    const QString numberMessage = QStringLiteral("Choose an available Number Variable.");
    const QString positionMessage = QStringLiteral("Choose an available Number Variable for Position.");
    const auto unavailable = [](const RuleVariableReference& reference) {
        return QStringLiteral("Choose another variable or remove “%1”.").arg(reference.key);
    };
    struct Case {
        const char* name;
        Values values;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"number from a number variable", {{"amount", sourced(count)}}, std::nullopt},
        {"number from a text variable", {{"amount", sourced(label)}}, numberMessage},
        {"number from a deleted variable", {{"amount", sourced(deleted)}}, numberMessage},
        {"a whole-number parameter is not examined here", {{"count", sourced(label)}}, std::nullopt},
        {"capture of a window variable", {{"capture", captureWindow(window)}}, std::nullopt},
        {"capture of a text variable", {{"capture", captureWindow(label)}}, unavailable(label)},
        {"only the first capture target is examined",
         {{"capture", value(R"({"kind": "screen", "screen": "DP-1"})")},
          {"secondCapture", captureWindow(label)}},
         std::nullopt},
        {"point from a deleted number, whatever the other coordinate",
         {{"point", point(sourced(deleted), RuleComponentValue::integer(5))}},
         positionMessage},
        {"point coordinate from a text variable",
         {{"point", point(RuleComponentValue::integer(5), sourced(label))}},
         positionMessage},
        {"point in a window that is text",
         {{"point", point(sourced(count), RuleComponentValue::integer(5), label)}},
         unavailable(label)},
        {"point in a window", {{"point", point(sourced(count), sourced(count), window)}}, std::nullopt},
        {"image from an image path", {{"image", imageVariable(picture)}}, std::nullopt},
        {"image from a text that is not an image path",
         {{"image", imageVariable(label)}},
         unavailable(label)},
        {"image from a deleted variable", {{"image", imageVariable(deleted)}}, unavailable(deleted)},
        {"folder filtered by a dictionary",
         {{"image", imageFolderFilteredBy(info)}},
         QStringLiteral("Selected Variable **Info** cannot be used as text.")},
        {"folder filtered by a text list", {{"image", imageFolderFilteredBy(names)}}, std::nullopt},
        {"shown image from a text",
         {{"content", shownContent("image", imageVariable(label))}},
         unavailable(label)},
        {"shown text from a list",
         {{"content", shownContent("text", fragments({variableFragment(list)}))}},
         QStringLiteral("Selected Variable **List** cannot be used as clipboard text.")},
        {"file from a folder", {{"file", imageVariable(folder)}}, unavailable(folder)},
        {"file from an image path", {{"file", imageVariable(picture)}}, std::nullopt},
        {"text from a list",
         {{"text", fragments({textFragment(QStringLiteral("a")), variableFragment(list)})}},
         QStringLiteral("Selected Variable **List** cannot be used as clipboard text.")},
        {"text from a text list", {{"text", fragments({variableFragment(names)})}}, std::nullopt},
        {"text from a deleted variable",
         {{"text", fragments({variableFragment(deleted)})}},
         QStringLiteral("Selected Variable **test.deleted** is unavailable.")},
        // The number passes as text, but a name is handed on as one plain text: every use is
        // tested again there.
        {"number in a text and in a name",
         {{"text", fragments({variableFragment(count)})}, {"name", fragments({variableFragment(count)})}},
         QStringLiteral("Selected Variable **Count** cannot be used as text.")},
        {"name from a text", {{"name", fragments({variableFragment(label)})}}, std::nullopt},
        {"number check comes before the texts",
         {{"amount", sourced(label)}, {"text", fragments({variableFragment(deleted)})}},
         numberMessage},
        {"capture comes before the file",
         {{"file", imageVariable(folder)}, {"capture", captureWindow(label)}},
         unavailable(label)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.values), c.expected);
    }
}

TEST_F(BindingValidationTest, WithoutAScopeOnlyTheCommonVariablesAreSeen) {
    // The caller gives no scope and no rule: the references are looked up among the common
    // variables alone, so an earlier action's number is not found.
    scope.reset();
    EXPECT_EQ(check({{QStringLiteral("amount"), sourced(count)}}),
              QStringLiteral("Choose an available Number Variable."));
    EXPECT_EQ(
        check({{QStringLiteral("amount"), sourced(commonReference(QStringLiteral("common.current-year")))}}),
        std::nullopt);
}

TEST_F(InstanceValidationTest, CustomVariableChecksNeedTheCallersScope) {
    const auto setCustom = [](int id, const char* name, const char* type, RuleComponentValue payload) {
        RuleComponentInstance result = instance(id, QStringLiteral("action.variable.set-custom"));
        result.configuration.values = {
            {QStringLiteral("name"), RuleComponentValue::string(QString::fromLatin1(name))},
            {QStringLiteral("type"), RuleComponentValue::string(QString::fromLatin1(type))},
            {QStringLiteral("value"),
             RuleComponentValue::dictionary({{QStringLiteral("payload"), std::move(payload)}})}};
        return result;
    };
    const RuleComponentValue hello = fragments({textFragment(QStringLiteral("hello"))});
    const RuleValueSchema numberSchema(RuleValueSchema::Init{.valueType = RuleValueType::number});
    const RuleVariableReference countReference = actionReference(QStringLiteral("count"));
    RuleVariableScope scope;
    scope.actionVariableGroups.append({uuid(50),
                                       uuid(51),
                                       QStringLiteral("First"),
                                       {available(countReference, QStringLiteral("Count"), numberSchema)}});
    scope.actionVariableGroups.append({uuid(52),
                                       uuid(53),
                                       QStringLiteral("Second"),
                                       {available(actionReference(QStringLiteral("count"), 52, 53),
                                                  QStringLiteral("Count"), RuleValueSchema::text()),
                                        available(actionReference(QStringLiteral("flag"), 52, 53),
                                                  QStringLiteral("Flag"), RuleValueSchema::text())}});

    EXPECT_EQ(check(setCustom(1, "Count", "text", hello), RuleNodeKind::action, scope),
              QStringLiteral(
                  "Rename the Custom Variable “Count” because that name already uses a different type."));
    // Only the first variable with the name decides.
    EXPECT_EQ(
        check(setCustom(1, "Count", "number", RuleComponentValue::integer(3)), RuleNodeKind::action, scope),
        std::nullopt);
    EXPECT_EQ(check(setCustom(1, "Other", "number", sourced(actionReference(QStringLiteral("flag"), 52, 53))),
                    RuleNodeKind::action, scope),
              QStringLiteral("Choose an available Number Variable."));
    EXPECT_EQ(check(setCustom(1, "Other", "boolean", sourced(countReference)), RuleNodeKind::action, scope),
              QStringLiteral("Choose an available Boolean Variable."));
    EXPECT_EQ(check(setCustom(1, "Other", "boolean", RuleComponentValue::boolean(true)), RuleNodeKind::action,
                    scope),
              std::nullopt);

    // In a rule, an earlier "Count" number and a later "Count" text: the editor's scope reports
    // the clash, the rule validation does not.
    const RuleComponentInstance first = setCustom(21, "Count", "number", RuleComponentValue::integer(3));
    const RuleComponentInstance second = setCustom(31, "Count", "text", hello);
    const RuleNode root = test::trigger(
        1, {withInstances(test::action(2, {withInstances(test::action(3), {second})}), {first})});
    AutomationRule rule = test::rule(1, root);
    rule.ruleData.instances = {instance(11, TriggerKeys::systemWake)};
    const RuleDraftValidator validator(catalog, nothingMissing());
    EXPECT_TRUE(validator.validate(rule).issues.empty());
    EXPECT_EQ(check(second, RuleNodeKind::action,
                    RuleVariableScope::forInstance(second.id, RuleNodeKind::action, rule.ruleData, catalog),
                    nothingMissing(), &rule.ruleData),
              QStringLiteral(
                  "Rename the Custom Variable “Count” because that name already uses a different type."));
}

TEST_F(InstanceValidationTest, CustomVariableMayBeSetAgainWithTheSameType) {
    struct Case {
        const char* type;
        const char* payload;
    };
    const Case cases[] = {
        {"text", R"([{"source": "custom-text", "text": "a"}])"},
        {"number", "3"},
        {"boolean", "true"},
        {"application", R"({"$app": {"name": "Files"}})"},
        {"image", R"({"source": "image", "path": "/tmp/a.png"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto setCustom = [&](int id) {
            RuleComponentInstance result = instance(id, QStringLiteral("action.variable.set-custom"));
            result.configuration.values = {
                {QStringLiteral("name"), RuleComponentValue::string(QStringLiteral("Saved"))},
                {QStringLiteral("type"), RuleComponentValue::string(QString::fromLatin1(c.type))},
                {QStringLiteral("value"),
                 RuleComponentValue::dictionary({{QStringLiteral("payload"), value(c.payload)}})}};
            return result;
        };
        const RuleComponentInstance again = setCustom(31);
        const RuleNode root = withInstances(
            test::trigger(1, {withInstances(test::action(2, {withInstances(test::action(3), {again})}),
                                            {setCustom(21)})}),
            {instance(11, TriggerKeys::systemWake)});
        EXPECT_EQ(check(again, RuleNodeKind::action,
                        RuleVariableScope::forInstance(again.id, RuleNodeKind::action, root, catalog),
                        nothingMissing(), &root),
                  std::nullopt);
    }
}

TEST_F(InstanceValidationTest, WaitUntilChecks) {
    struct Case {
        const char* name;
        const char* values;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"complete", R"({"timeoutDuration": 86400, "timeoutUnit": "minutes"})", std::nullopt},
        {"timeout from a number variable",
         R"({"timeoutDuration": {"source": "variable", "variable": {"variableSource": "common", "variableKey": "common.current-year"}}, "timeoutUnit": "seconds"})",
         std::nullopt},
        {"timeout from a text variable",
         R"({"timeoutDuration": {"source": "variable", "variable": {"variableSource": "common", "variableKey": "common.clipboard-text"}}, "timeoutUnit": "seconds"})",
         QStringLiteral("Choose an available Number Variable.")},
        // The parameter values are checked before the action's own checks.
        {"unknown unit", R"({"timeoutDuration": 5, "timeoutUnit": "hours"})",
         QStringLiteral("Choose the timeout unit.")},
        // A timeout that is there but out of range says so; only a missing one is asked for.
        {"zero timeout", R"({"timeoutDuration": 0, "timeoutUnit": "seconds"})",
         QStringLiteral("Enter a timeout from 1 to 86,400 seconds.")},
        {"timeout too long", R"({"timeoutDuration": 86401, "timeoutUnit": "seconds"})",
         QStringLiteral("Enter a timeout from 1 to 86,400 seconds.")},
        {"fractional timeout", R"({"timeoutDuration": 2.5, "timeoutUnit": "seconds"})",
         QStringLiteral("Enter a timeout from 1 to 86,400 seconds.")},
        {"no timeout", R"({"timeoutDuration": null, "timeoutUnit": "seconds"})",
         QStringLiteral("Enter the timeout.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleComponentInstance wait = instance(1, QStringLiteral("action.control.wait-until"), c.values);
        const RuleComponentValue condition = value(
            R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue"})");
        for (const auto& [key, entry] : *condition.asDictionary()) {
            wait.configuration.values.insert_or_assign(key, entry);
        }
        EXPECT_EQ(check(wait, RuleNodeKind::action), c.expected);
    }
}

TEST_F(InstanceValidationTest, WaitUntilConditionAndTimeoutAfterTheParameterValues) {
    // The timeout's own range is a parameter check; this table looks at the action's checks
    // alone, which also hold for values the editor does not produce.
    const RuleComponentDefinition& definition =
        *catalog.definition(RuleComponentKey(QStringLiteral("action.control.wait-until")));
    const QString timeoutMessage = QStringLiteral("Enter a timeout from 1 to 86,400 seconds.");
    struct Case {
        const char* name;
        const char* values;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"largest in seconds",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": 86400, "timeoutUnit": "seconds"})",
         std::nullopt},
        {"largest count also in minutes",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": {"source": "number", "number": 86400}, "timeoutUnit": "minutes"})",
         std::nullopt},
        {"zero",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": 0, "timeoutUnit": "seconds"})",
         timeoutMessage},
        {"too long",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": 86401, "timeoutUnit": "seconds"})",
         timeoutMessage},
        {"fraction",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": 2.5, "timeoutUnit": "seconds"})",
         timeoutMessage},
        {"text timeout",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "isTrue", "timeoutDuration": "10", "timeoutUnit": "seconds"})",
         QStringLiteral("Choose a timeout Number or Number Variable.")},
        {"trigger name cannot be waited on",
         R"({"variableSource": "common", "variableKey": "common.trigger-name", "operator": "equals", "operand": "x", "timeoutDuration": 5, "timeoutUnit": "seconds"})",
         QStringLiteral("Choose an available Common Variable.")},
        {"operator the variable does not offer",
         R"({"variableSource": "common", "variableKey": "common.vpn-is-active", "operator": "lessThan", "operand": 1, "timeoutDuration": 5, "timeoutUnit": "seconds"})",
         QStringLiteral("Choose an available condition option.")},
        {"no condition", R"({"timeoutDuration": 5, "timeoutUnit": "seconds"})",
         QStringLiteral("Choose a Common Variable, condition, and timeout.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleComponentInstance wait = instance(1, QStringLiteral("action.control.wait-until"), c.values);
        EXPECT_EQ(componentSpecificMessage(wait, definition, std::nullopt, false), c.expected);
    }
}

TEST_F(InstanceValidationTest, RuleValidationReportsEachInstancesFirstProblemWithItsNode) {
    const QString selectedText = QStringLiteral("action.get-selected-text.text");
    const RuleVariableReference fromNode2 = actionReference(selectedText, 2, 21);
    const RuleVariableReference fromDeleted = actionReference(selectedText, 9, 91);
    const auto setClipboard = [&](int id, const RuleVariableReference& reference) {
        RuleComponentInstance result = instance(id, QStringLiteral("action.clipboard.set"));
        result.configuration.values = {{QStringLiteral("content"), fragments({variableFragment(reference)})}};
        return result;
    };
    const auto contains = [&](int id, const RuleVariableReference& reference) {
        RuleComponentInstance result =
            instance(id, selectedText, R"({"operator": "contains", "operand": "x"})");
        const RuleComponentValue keys = RuleVariableReference::componentValue(reference);
        for (const auto& [key, entry] : *keys.asDictionary()) {
            result.configuration.values.insert_or_assign(key, entry);
        }
        return result;
    };
    const RuleComponentInstance waitOnTriggerName = instance(
        51, QStringLiteral("action.control.wait-until"),
        R"({"variableSource": "common", "variableKey": "common.trigger-name", "operator": "equals", "operand": "x", "timeoutDuration": 5, "timeoutUnit": "seconds"})");

    RuleNode actions5 =
        withInstances(test::action(5), {waitOnTriggerName, instance(52, QStringLiteral("action.gone"))});
    RuleNode conditions4 =
        withInstances(test::condition(4, {actions5}), {contains(41, fromNode2), contains(42, fromDeleted)});
    RuleNode actions3 = withInstances(test::action(3, {conditions4}),
                                      {setClipboard(31, fromNode2), setClipboard(32, fromDeleted)});
    RuleNode actions2 = withInstances(test::action(2, {actions3}),
                                      {instance(21, QStringLiteral("action.text.get-selected"))});
    RuleNode root =
        withInstances(test::trigger(1, {actions2}), {instance(11, QStringLiteral("component.unselected"))});

    const RuleDraftValidator validator(catalog, missingPermissions({Permission::automationSystemEvents}));
    const RuleValidationResult result = validator.validate(test::rule(1, root));
    struct Expected {
        QString key;
        QUuid nodeID;
        QString message;
    };
    const std::vector<Expected> expected{
        {QStringLiteral("component.unselected"), uuid(1), QStringLiteral("Select a trigger.")},
        {QStringLiteral("action.text.get-selected"), uuid(2),
         QStringLiteral("Allow Automation access to System Events.")},
        {QStringLiteral("action.clipboard.set"), uuid(3),
         QStringLiteral("Selected Variable **Selected Text** is unavailable.")},
        {selectedText, uuid(4), QStringLiteral("Choose another variable or remove “Selected Text”.")},
        {QStringLiteral("action.control.wait-until"), uuid(5),
         QStringLiteral("Choose an available Common Variable.")},
        {QStringLiteral("action.gone"), uuid(5), QStringLiteral("Select a valid action.")},
    };
    ASSERT_EQ(result.issues.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        const RuleValidationIssue& issue = result.issues[index];
        EXPECT_EQ(issue.severity, RuleValidationSeverity::error);
        EXPECT_EQ(issue.componentKey, RuleComponentKey(expected[index].key));
        EXPECT_EQ(issue.nodeID, expected[index].nodeID);
        EXPECT_EQ(issue.message, expected[index].message);
    }
    EXPECT_EQ(result.errorMessageByNodeID().at(uuid(5)),
              QStringLiteral("Choose an available Common Variable."));
}

} // namespace
} // namespace mivo
