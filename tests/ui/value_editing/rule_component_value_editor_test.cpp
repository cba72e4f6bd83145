#include "ui/value_editing/rule_component_value_adapters.h"
#include "ui/value_editing/rule_component_value_editor.h"
#include "value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::RecordedValue;
using Kind = RuleValueEditorContent::Kind;

QDateTime fixedNow() { return QDateTime(QDate(2024, 5, 6), QTime(9, 15, 30, 250)); }

TEST(ValueEditorContent, ChoosesTheControlOfTheSchema) {
    const RuleValueSchema options(
        {.valueType = RuleValueType::string, .options = {{"a", "A", std::nullopt, std::nullopt}}});
    struct Case {
        RuleValueSchema schema;
        std::optional<QString> title;
        RuleValueEditorContent content;
    };
    const QList<Case> cases = {
        {options, std::nullopt, {Kind::enumString, std::nullopt}},
        {RuleValueSchema(RuleValueType::string), std::nullopt, {Kind::string, "Text"}},
        {RuleValueSchema(RuleValueType::string), "Name", {Kind::string, "Name"}},
        {RuleValueSchema({.valueType = RuleValueType::array, .display = RuleValueDisplay::tokenList}),
         std::nullopt,
         {Kind::nothing, std::nullopt}},
        {RuleValueSchema({.valueType = RuleValueType::array, .display = RuleValueDisplay::stringComposition}),
         "Message",
         {Kind::textComposition, "Message"}},
        {RuleValueSchema::keyboardInputSequence(), std::nullopt, {Kind::keyboardInput, std::nullopt}},
        {RuleValueSchema({.valueType = RuleValueType::boolean, .display = RuleValueDisplay::checkbox}),
         std::nullopt,
         {Kind::boolean, "Choose option"}},
        {RuleValueSchema({.valueType = RuleValueType::boolean, .display = RuleValueDisplay::compactMenu}),
         "Enabled",
         {Kind::booleanMenu, std::nullopt}},
        {RuleValueSchema(RuleValueType::integer), std::nullopt, {Kind::integer, "Whole Number"}},
        {RuleValueSchema(RuleValueType::number), std::nullopt, {Kind::number, "Number"}},
        {RuleValueSchema(RuleValueType::stringList),
         std::nullopt,
         {Kind::stringList, "Comma-separated values"}},
        {RuleValueSchema(RuleValueType::date), std::nullopt, {Kind::date, "Date"}},
        {RuleValueSchema(RuleValueType::time), std::nullopt, {Kind::time, std::nullopt}},
        {RuleValueSchema(RuleValueType::dictionary), "Ignored", {Kind::dictionary, std::nullopt}},
        {RuleValueSchema(RuleValueType::application), std::nullopt, {Kind::application, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueEditorContent(c.schema, c.title), c.content)
            << rawValue(c.schema.display).toStdString() << " " << c.title.value_or("-").toStdString();
    }
}

TEST(ValueProjections, DateFollowsTheDisplay) {
    RecordedValue stored(RuleComponentValue::date(QDateTime(QDate(2024, 3, 2), QTime(14, 35, 10, 700))));
    const auto dateTime = dateValue(stored.binding(), RuleValueDisplay::dateTimePicker, fixedNow);
    const auto day = dateValue(stored.binding(), RuleValueDisplay::datePicker, fixedNow);
    EXPECT_EQ(dateTime.get(), QDateTime(QDate(2024, 3, 2), QTime(14, 35, 10)));
    EXPECT_EQ(day.get(), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));

    stored.value = RuleComponentValue::null();
    EXPECT_EQ(day.get(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    day.set(QDateTime(QDate(2024, 7, 8), QTime(18, 1, 2)));
    EXPECT_EQ(stored.value, RuleComponentValue::date(QDateTime(QDate(2024, 7, 8), QTime(0, 0))));
}

TEST(ValueProjections, HotkeyNeedsCommandOptionOrControl) {
    RecordedValue stored(RuleComponentValue::string("keycode:40;modifiers:shift;display:K"));
    const auto hotkey = hotkeyValue(stored.binding());
    EXPECT_FALSE(hotkey.get().has_value());
    stored.value = RuleComponentValue::string("keycode:40;modifiers:command,shift;display:K");
    ASSERT_TRUE(hotkey.get().has_value());
    EXPECT_EQ(hotkey.get()->keyCode, 40u);
    hotkey.set(std::nullopt);
    EXPECT_TRUE(stored.value.isNull());
}

TEST(ValueProjections, FieldValueReadsDefaultsAndKeepsOtherEntries) {
    const RuleValueField withDefault{"mode", "Mode", RuleValueSchema(RuleValueType::string),
                                     RuleComponentValue::string("fit")};
    const RuleValueField plain{"scale", "Scale", RuleValueSchema(RuleValueType::number), std::nullopt};
    RecordedValue stored(RuleComponentValue::string("not a dictionary"));
    EXPECT_EQ(fieldValue(stored.binding(), withDefault).get(), RuleComponentValue::string("fit"));
    EXPECT_TRUE(fieldValue(stored.binding(), plain).get().isNull());

    fieldValue(stored.binding(), plain).set(RuleComponentValue::number(50));
    EXPECT_EQ(stored.value, RuleComponentValue::dictionary({{"scale", RuleComponentValue::number(50)}}));
    fieldValue(stored.binding(), withDefault).set(RuleComponentValue::null());
    EXPECT_EQ(stored.value, RuleComponentValue::dictionary({{"mode", RuleComponentValue::null()},
                                                            {"scale", RuleComponentValue::number(50)}}));
}

TEST(ValueAdapters, BooleanMenuReadsOffForNullAndStoresTrueForOn) {
    RecordedValue stored;
    EXPECT_EQ(booleanMenuTitle(stored.binding()), "off");
    EXPECT_EQ(booleanMenuOptions(), (QList<RuleValueMenuOption>{{"off", "Off"}, {"on", "On"}}));
    booleanMenuSelection(stored.binding()).set("on");
    EXPECT_EQ(stored.value, RuleComponentValue::boolean(true));
    EXPECT_EQ(booleanMenuTitle(stored.binding()), "on");
}

TEST(ValueAdapters, ApplicationTitleAndClearing) {
    struct Case {
        RuleApplicationReference reference;
        QString title;
    };
    const QList<Case> cases = {
        {{std::nullopt, std::nullopt, "/usr/share/applications/org.example.Notes.desktop"},
         "org.example.Notes"},
        {{std::nullopt, "org.gnome.Terminal", std::nullopt}, "org.gnome.Terminal"},
        {{" ", " ", " "}, "Application"},
        {{" Files ", std::nullopt, "/x/y.desktop"}, "Files"},
    };
    for (const Case& c : cases) {
        RecordedValue stored(RuleComponentValue::application(c.reference));
        EXPECT_EQ(applicationSelectionTitle(applicationSelection(stored.binding()).get()), c.title);
    }
    RecordedValue stored(RuleComponentValue::application({"Files", std::nullopt, std::nullopt}));
    applicationSelection(stored.binding()).set(std::nullopt);
    EXPECT_EQ(stored.value, RuleComponentValue::application({}));
}

TEST(ValueAdapters, EnumStringShowsValueForAnUnknownKeyAndKeepsIt) {
    const RuleValueSchema schema(
        {.valueType = RuleValueType::string, .options = {{"fit", "Fit Within", std::nullopt, "fit within"}}});
    RecordedValue stored(RuleComponentValue::string("gone"));
    EXPECT_EQ(enumStringTitle(schema, stored.binding()), "Value");
    EXPECT_TRUE(stored.writes.isEmpty());
    stringValue(stored.binding()).set("fit");
    EXPECT_EQ(enumStringTitle(schema, stored.binding()), "fit within");
    EXPECT_EQ(optionMenuOptions(schema), (QList<RuleValueMenuOption>{{"fit", "Fit Within"}}));
}

TEST(ValueAdapters, TimeTextIsReadWithHoursUpTo23) {
    struct Case {
        QString text;
        QTime stored;
    };
    const QList<Case> cases = {
        {"24:00:00", QTime(23, 0)},     {"7", QTime(7, 0)}, {"ab:cd", QTime(0, 0)}, {"", QTime(0, 0)},
        {"08:30:15", QTime(8, 30, 15)},
    };
    for (const Case& c : cases) {
        RecordedValue stored(RuleComponentValue::time(QDateTime(QDate(2024, 2, 1), QTime(12, 0, 0, 500))));
        const auto text = timeText(stored.binding(), fixedNow);
        text.set(c.text);
        EXPECT_EQ(stored.value, RuleComponentValue::time(QDateTime(QDate(2024, 2, 1), c.stored)))
            << c.text.toStdString();
        EXPECT_EQ(text.get(), c.stored.toString("HH:mm:ss"));
    }
    RecordedValue empty;
    EXPECT_EQ(timeText(empty.binding(), fixedNow).get(), "");
}

TEST(ValueAdapters, DictionaryWithoutFieldsIsAStructuredValue) {
    EXPECT_EQ(structuredValueText(), "Structured value");
}

} // namespace
} // namespace mivo
