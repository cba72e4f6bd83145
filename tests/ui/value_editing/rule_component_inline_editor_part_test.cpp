#include "ui/value_editing/rule_component_inline_editor_part.h"
#include "value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::parameterWith;

using Part = RuleComponentInlineEditorPart;
using Kind = RuleComponentInlineEditorPart::Kind;

struct SentenceFixture {
    RuleComponentInstance instance;
    RuleComponentEditorPresentationContext context() {
        RuleComponentEditorPresentationContext context;
        context.instance = bindingOver(instance);
        return context;
    }
    void store(const QString& id, RuleComponentValue value) {
        instance.configuration.values[id] = std::move(value);
    }
};

QList<Kind> kinds(const QList<Part>& parts) {
    QList<Kind> list;
    for (const Part& part : parts) {
        list.append(part.kind);
    }
    return list;
}

QList<int> itemIndices(const QList<Part>& parts) {
    QList<int> list;
    for (const Part& part : parts) {
        if (part.kind == Kind::applicationListItem) {
            list.append(part.index);
        }
    }
    return list;
}

TEST(InlineEditorParts, ApplicationListGivesItemsThenAdd) {
    const RuleComponentValue app = RuleComponentValue::application({"Files", std::nullopt, std::nullopt});
    struct Case {
        const char* name;
        std::optional<RuleComponentValue> stored;
        qint64 minimum;
        std::optional<QString> prefix;
        QList<Kind> kinds;
        QList<int> items;
    };
    const QList<Case> cases = {
        {"two",
         RuleComponentValue::array({app, app}),
         0,
         std::nullopt,
         {Kind::applicationListItem, Kind::applicationListItem, Kind::applicationListAdd},
         {0, 1}},
        {"empty, minimum 1",
         RuleComponentValue::array({}),
         1,
         std::nullopt,
         {Kind::applicationListItem, Kind::applicationListAdd},
         {0}},
        {"empty, minimum 0", std::nullopt, 0, std::nullopt, {Kind::applicationListAdd}, {}},
        {"prefix", std::nullopt, 0, "in", {Kind::text, Kind::applicationListAdd}, {}},
    };
    for (const Case& c : cases) {
        SentenceFixture fixture;
        auto parameter = parameterWith("apps", RuleValueSchema::applicationList());
        parameter.minimumItemCount = c.minimum;
        parameter.configuredValuePrefix = c.prefix;
        if (c.stored) {
            fixture.store("apps", *c.stored);
        }
        const QList<Part> parts = inlineEditorParts(parameter, fixture.context());
        EXPECT_EQ(kinds(parts), c.kinds) << c.name;
        EXPECT_EQ(itemIndices(parts), c.items) << c.name;
        if (c.prefix) {
            EXPECT_EQ(parts.front().text, *c.prefix);
        }
    }

    SentenceFixture fixture;
    auto single = parameterWith("app", RuleValueSchema({.valueType = RuleValueType::application,
                                                        .display = RuleValueDisplay::applicationList}));
    EXPECT_EQ(kinds(inlineEditorParts(single, fixture.context())), QList<Kind>{Kind::applicationListItem});
}

TEST(InlineEditorParts, RegionPositionLeadPhraseFollowsTheStoredMode) {
    struct Case {
        QString mode;
        QString phrase;
    };
    const QList<Case> cases = {
        {"center", "from the"},
        {"coordinates", "starting from the top-left at"},
        {"spiral", "with position"},
    };
    for (const Case& c : cases) {
        SentenceFixture fixture;
        fixture.store("cropPosition",
                      RuleComponentValue::dictionary({{"positionMode", RuleComponentValue::string(c.mode)}}));
        const QList<Part> parts = inlineEditorParts(
            parameterWith("cropPosition", RuleValueSchema::regionPosition()), fixture.context());
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], Part::word(c.phrase));
        EXPECT_EQ(parts[1].kind, Kind::regionPosition);
        EXPECT_EQ(parts[1].fixedUnit, RuleRegionFixedUnit::pixels);
    }
}

TEST(InlineEditorParts, DisplaysGiveTheirRuns) {
    struct Case {
        RuleValueDisplay display;
        RuleValueType type;
        QList<Kind> kinds;
    };
    const QList<Case> cases = {
        {RuleValueDisplay::checkbox, RuleValueType::boolean, {Kind::component}},
        {RuleValueDisplay::menu, RuleValueType::string, {Kind::component}},
        {RuleValueDisplay::timePicker, RuleValueType::time, {Kind::component}},
        {RuleValueDisplay::weekdayPicker, RuleValueType::string, {Kind::component}},
        {RuleValueDisplay::modifierPicker, RuleValueType::string, {Kind::text, Kind::component}},
        {RuleValueDisplay::regionSize, RuleValueType::dictionary, {Kind::text, Kind::regionSize}},
        {RuleValueDisplay::pointTarget,
         RuleValueType::dictionary,
         {Kind::pointTarget, Kind::text, Kind::pointTarget}},
        {RuleValueDisplay::shellScriptEditor,
         RuleValueType::dictionary,
         {Kind::scriptSourceMode, Kind::scriptSourceValue}},
        {RuleValueDisplay::openApplication, RuleValueType::dictionary, {Kind::openApplication}},
        {RuleValueDisplay::fileResource, RuleValueType::dictionary, {Kind::fileResource}},
        {RuleValueDisplay::textComposition,
         RuleValueType::array,
         {Kind::textCompositionItem, Kind::textCompositionAdd}},
    };
    for (const Case& c : cases) {
        SentenceFixture fixture;
        auto parameter = parameterWith("p", RuleValueSchema({.valueType = c.type,
                                                             .cardinality = RuleValueCardinality::multiple,
                                                             .display = c.display}));
        EXPECT_EQ(kinds(inlineEditorParts(parameter, fixture.context())), c.kinds)
            << rawValue(c.display).toStdString();
    }
}

TEST(InlineEditorParts, ScheduleUsesTheStoredModesLayoutAndDropsMissingFields) {
    SentenceFixture fixture;
    auto frequency = parameterWith("scheduleFrequency", RuleValueSchema::scheduleFrequency());
    frequency.schema.display = RuleValueDisplay::scheduleDateTime;
    auto context = fixture.context();
    // The component lacks every field but the frequency: only words and the frequency remain.
    context.presentation.parameters = {frequency};

    fixture.store("scheduleFrequency", RuleComponentValue::string("weekly"));
    const QList<Part> weekly = inlineEditorParts(frequency, context);
    const auto once = [&] {
        fixture.store("scheduleFrequency", RuleComponentValue::integer(3));
        return inlineEditorParts(frequency, context);
    }();
    EXPECT_NE(weekly, once);
    for (const QList<Part>& parts : {weekly, once}) {
        for (const Part& part : parts) {
            EXPECT_TRUE(part.kind == Kind::text ||
                        (part.kind == Kind::inlineValue && part.parameter->id == "scheduleFrequency"));
        }
    }
    fixture.store("scheduleFrequency", RuleComponentValue::string("fortnightly"));
    EXPECT_EQ(inlineEditorParts(frequency, context), once);
}

} // namespace
} // namespace mivo
