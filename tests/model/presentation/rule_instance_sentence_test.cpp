#include "model/catalog/action_output_variables.h"
#include "model/catalog/trigger_keys.h"
#include "model/pinned_locale.h"
#include "model/presentation/resource_renderers.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation/rule_scope_variable_lookup.h"
#include "model/presentation/target_input_renderers.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;
using namespace Qt::StringLiterals;

namespace {

using Value = RuleComponentValue;
using Segment = RuleComponentDescriptionSegment;
using Part = RuleComponentDescriptionPart;
using Source = RuleVariableReference::Source;

QString idText(int n) { return uuid(n).toString(QUuid::WithoutBraces); }

// The flat keys a reference is stored under inside composite values.
QString referenceKeys(Source source, int node, int instanceID, const QString& key) {
    return uR"("variableSource": "%1", "variableKey": "%2", "producerNodeID": "%3", "producerInstanceID": "%4")"_s
        .arg(source == Source::trigger ? u"trigger"_s : u"action"_s, key, idText(node), idText(instanceID));
}

Value json(const QString& text) { return value(text.toUtf8().constData()); }

const QString kAppName = u"trigger.application-window.app-launch.appName"_s;

// Trigger node 1: two app-launch triggers and a hot key
// └ action node 3: a custom variable "Total" (30), then the instance being described (31)
class InstanceSentenceTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
        described.id = uuid(31);
        described.key = RuleComponentKey(u"action.test.described"_s);
        rebuildRoot();
    }

    void rebuildRoot() {
        RuleNode actions = withInstances(test::action(3), {instance(30, "action.variable.set-custom",
                                                                    R"({"name": "Total", "type": "number"})"),
                                                           described});
        root =
            withInstances(test::trigger(1, {actions}), {instance(10, TriggerKeys::appLaunch.data()),
                                                        instance(11, TriggerKeys::inputHotKeyPressed.data()),
                                                        instance(12, TriggerKeys::appLaunch.data())});
    }

    RuleScopeVariableLookup lookupOfDescribed() {
        const auto scope =
            RuleVariableScope::forInstance(uuid(31), RuleNodeKind::action, root, fixture.catalog);
        EXPECT_TRUE(scope);
        return RuleScopeVariableLookup(scope.value_or(RuleVariableScope::empty()));
    }

    std::optional<QString> sentence(const QList<RuleParameterDefinition>& parameters,
                                    const QList<Segment>& segments, const RuleNode* inRule,
                                    bool dropsTrailingPeriod = false, bool redacts = false,
                                    const RuleShortcutCatalogSnapshot& shortcuts = {}) {
        return descriptionPlainText(described, RuleComponentKind::action, parameters, segments, inRule,
                                    fixture.catalog, displayContext, redacts, dropsTrailingPeriod, shortcuts);
    }

    VariableTestCatalog fixture;
    RuleComponentInstance described;
    RuleNode root;
    RuleValueDisplayContext displayContext;
};

TEST_F(InstanceSentenceTest, BoundParametersReadAsTheScopeTitleOrTheCatalogueTitleWithoutARule) {
    const auto seconds = parameter(u"seconds"_s, u"Seconds"_s, RuleValueSchema::number());
    const QString customKey = customVariableKey(uuid(30));
    described.configuration.values = {
        {u"seconds"_s, json(u"{\"source\": \"variable\", \"variable\": {%1}}"_s.arg(
                           referenceKeys(Source::action, 3, 30, customKey)))}};
    rebuildRoot();
    const QList<Segment> segments{Segment::text(u"Wait"_s), Segment::parameter(seconds),
                                  Segment::text(u"seconds."_s)};

    EXPECT_EQ(sentence({seconds}, segments, &root), u"Wait Total seconds."_s);
    // Without a rule only the common variables are known: the reference keeps its own name.
    EXPECT_EQ(sentence({seconds}, segments, nullptr), u"Wait "_s + customKey + u" seconds."_s);
    // An instance the rule does not hold sees nothing either.
    described.id = uuid(99);
    EXPECT_EQ(sentence({seconds}, segments, &root), u"Wait "_s + customKey + u" seconds."_s);

    described.id = uuid(31);
    EXPECT_EQ(sentenceVariableScope(described, RuleComponentKind::action, {seconds}, &root, fixture.catalog)
                  .actionVariableGroups.size(),
              1);
    // The same instance taken for a trigger is in no node of its kind.
    EXPECT_EQ(sentenceVariableScope(described, RuleComponentKind::trigger, {seconds}, &root, fixture.catalog),
              RuleVariableScope::empty());
    EXPECT_EQ(
        sentenceVariableScope(described, RuleComponentKind::action, {seconds}, nullptr, fixture.catalog),
        RuleVariableScope::commonOnly());
    // Nothing bound: no scope is built at all.
    described.configuration.values = {{u"seconds"_s, Value::integer(5)}};
    EXPECT_EQ(sentenceVariableScope(described, RuleComponentKind::action, {seconds}, &root, fixture.catalog),
              RuleVariableScope::empty());
    EXPECT_EQ(sentence({seconds}, segments, &root), u"Wait 5 seconds."_s);
}

TEST_F(InstanceSentenceTest, TriggerVariablesOfANodeWithSeveralTriggersCarryTheirAvailability) {
    const RuleScopeVariableLookup lookup = lookupOfDescribed();
    const RuleVariableReference appName{Source::trigger, uuid(1), uuid(12), kAppName};
    const auto found = lookup.scopedVariable(appName);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, u"App Name"_s);

    const Part tag = variableReferenceDescription(appName, lookup).parts.first();
    EXPECT_EQ(describe(tag), u"var(App Name)"_s);
    EXPECT_EQ(tag.availabilityHelp,
              u"**App Name** is only available when the **Application Launched** trigger runs. "
              u"Otherwise, it returns an empty value."_s);

    // Action outputs always have a value once their action ran.
    const RuleVariableReference total{Source::action, uuid(3), uuid(30), customVariableKey(uuid(30))};
    EXPECT_EQ(lookup.scopedVariable(total)->title, u"Total"_s);
    EXPECT_FALSE(lookup.triggerAvailabilityHelp(total));

    // A reference the node cannot see is named by the catalogue and offered for replacement.
    const RuleVariableReference gone{Source::trigger, uuid(1), uuid(77), kAppName};
    const Part missing = variableReferenceDescription(gone, lookup).parts.first();
    EXPECT_EQ(describe(missing), u"var?!(App Name)"_s);
    EXPECT_EQ(missing.unavailableHelp, u"**App Name** is unavailable. Replace or remove it."_s);
    EXPECT_FALSE(missing.availabilityHelp);
}

TEST_F(InstanceSentenceTest, OnlyTheSkeletonsFinalFullStopIsDropped) {
    const auto message = parameter(u"message"_s, u"Message"_s, RuleValueSchema::text());
    const auto seconds = parameter(u"seconds"_s, u"Seconds"_s, RuleValueSchema::number());
    described.configuration.values = {{u"message"_s, Value::string(u"Done."_s)},
                                      {u"seconds"_s, Value::integer(5)}};
    const struct {
        const char* name;
        QList<Segment> segments;
        bool drops;
        QString expected;
    } cases[] = {
        {"kept",
         {Segment::text(u"Wait"_s), Segment::parameter(seconds), Segment::text(u"seconds."_s)},
         false,
         u"Wait 5 seconds."_s},
        {"word keeps its letters",
         {Segment::text(u"Wait"_s), Segment::parameter(seconds), Segment::text(u"seconds."_s)},
         true,
         u"Wait 5 seconds"_s},
        {"lone stop goes entirely",
         {Segment::text(u"Wait"_s), Segment::parameter(seconds), Segment::text(u"seconds"_s),
          Segment::text(u"."_s)},
         true,
         u"Wait 5 seconds"_s},
        {"a typed value keeps its stop",
         {Segment::text(u"Show"_s), Segment::parameter(message)},
         true,
         u"Show Done."_s},
        {"only an inner stop", {Segment::text(u"Wait."_s), Segment::parameter(seconds)}, true, u"Wait. 5"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sentence({message, seconds}, c.segments, &root, c.drops), c.expected) << c.name;
    }
    EXPECT_FALSE(sentence({}, {Segment::text(u"."_s)}, &root, true));
}

TEST_F(InstanceSentenceTest, ShortcutsAreCheckedAgainstTheListAsLastRead) {
    using State = RuleShortcutCatalogSnapshot::State;
    const auto shortcut = parameter(u"shortcut"_s, u"Shortcut"_s, RuleValueSchema::shortcutsAppShortcut());
    const RuleShortcutCatalogSnapshot checking{};
    const RuleShortcutCatalogSnapshot unreadable =
        RuleShortcutCatalogSnapshot::fromListing(std::nullopt); // what a system without Shortcuts gives
    const RuleShortcutCatalogSnapshot listed{{u"Backup"_s, u"Resize Photos"_s}, State::available()};
    const struct {
        const char* name;
        Value stored;
        RuleShortcutCatalogSnapshot snapshot;
        bool redacts;
        QString part;
        std::optional<QString> help;
    } cases[] = {
        {"not read yet", Value::string(u" Backup "_s), checking, false, u"var(Backup)"_s,
         u"Shortcut availability is being checked."_s},
        {"list unreadable", Value::string(u"Backup"_s), unreadable, false, u"var(Backup)"_s,
         u"Shortcuts could not be checked."_s},
        {"listed", Value::string(u"Resize Photos"_s), listed, false, u"tag(Resize Photos)"_s, std::nullopt},
        {"names compare exactly", Value::string(u"backup"_s), listed, false, u"unsupported(backup)"_s,
         u"The selected Shortcut is no longer available."_s},
        {"redacted", Value::string(u"Backup"_s), checking, true, u"var(Redacted)"_s,
         u"Shortcut availability is being checked."_s},
        {"blank", Value::string(u"   "_s), listed, false, u"tag?(Shortcut)"_s, std::nullopt},
        {"not a name", Value::integer(3), listed, false, u"tag?(Shortcut)"_s, std::nullopt},
    };
    const RuleScopeVariableLookup lookup(RuleVariableScope::empty());
    for (const auto& c : cases) {
        described.configuration.values = {{u"shortcut"_s, c.stored}};
        const RuleSentenceContext context{lookup, displayContext, {}, c.redacts, c.snapshot};
        const RuleRenderedParameter rendered = parameterDescription(shortcut, described, {shortcut}, context);
        ASSERT_EQ(rendered.parts.size(), 1) << c.name;
        const Part& part = rendered.parts.first();
        EXPECT_EQ(describe(part), c.part) << c.name;
        EXPECT_EQ(part.kind == Part::Kind::unsupportedTag ? std::optional(part.help) : part.availabilityHelp,
                  c.help)
            << c.name;
    }

    described.configuration.values = {{u"shortcut"_s, Value::string(u"Backup"_s)}};
    const QList<Segment> segments{Segment::text(u"Run"_s), Segment::parameter(shortcut)};
    EXPECT_EQ(sentence({shortcut}, segments, nullptr), u"Run Backup"_s);
    EXPECT_EQ(sentence({shortcut}, segments, nullptr, false, true, unreadable), u"Run Redacted"_s);
}

TEST_F(InstanceSentenceTest, WindowVariablesMustHoldAWindow) {
    const RuleScopeVariableLookup lookup = lookupOfDescribed();
    const auto windowPart = [&](const QString& keys, const RuleVariableLookup& scope) {
        const auto parts =
            windowTargetDescription(json(u"{\"source\": \"specific-window\"%1}"_s.arg(keys)), scope);
        EXPECT_EQ(parts.size(), 2);
        return parts.last();
    };

    const Part none = windowPart(QString(), lookup);
    EXPECT_EQ(describe(none), u"var?(Window)"_s);
    EXPECT_FALSE(none.unavailableHelp);

    // A common window variable counts even for a lookup that lists no variables.
    const QString focused = u", \"variableSource\": \"common\", \"variableKey\": \"common.focused-window\""_s;
    EXPECT_EQ(describe(windowPart(focused, lookup)), u"var(Focused Window)"_s);
    EXPECT_EQ(describe(windowPart(focused, FakeVariableLookup())), u"var(Focused Window)"_s);

    // The app name is in the scope, but it is not a window.
    const Part text = windowPart(u", "_s + referenceKeys(Source::trigger, 1, 12, kAppName), lookup);
    EXPECT_EQ(describe(text), u"var?!(App Name)"_s);
    EXPECT_EQ(text.unavailableHelp, u"**App Name** is unavailable. Replace or remove it."_s);
    EXPECT_TRUE(text.availabilityHelp);

    // A point on a window read through the whole sentence.
    const auto point = parameter(u"point"_s, u"Point"_s, RuleValueSchema::pointTarget());
    described.configuration.values = {
        {u"point"_s, value(R"({"kind": "window", "coordinateMode": "fixed", "x": 10, "y": 20,
                               "window": {"variableSource": "common", "variableKey": "common.focused-window"}})")}};
    EXPECT_EQ(sentence({point}, {Segment::text(u"Click"_s), Segment::parameter(point)}, nullptr),
              u"Click Focused Window at 10, 20 pt"_s);
}

} // namespace
