#include "ui/value_editing/rule_application_parameter_editors.h"
#include "ui/value_editing/rule_inline_parameter_control.h"
#include "value_editing_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

RuleParameterDefinition parameterWith(QString id, RuleValueSchema schema) {
    return test::parameterWith(std::move(id), std::move(schema), "Size");
}

using Control = RuleInlineParameterControl;
using Kind = RuleInlineParameterControl::Kind;

struct SentenceFixture {
    RuleComponentInstance instance{QUuid("{6f1c1d1e-0000-4000-8000-00000000abcd}"), {}, {}};
    std::optional<QString> openPicker;

    RuleComponentEditorPresentationContext context(RuleComponentKind kind = RuleComponentKind::action) {
        RuleComponentEditorPresentationContext context;
        context.instance = bindingOver(instance);
        context.pickerParameterID = bindingOver(openPicker);
        context.presentation.kind = kind;
        return context;
    }
};

TEST(InlineParameterControl, ChoosesByKindDisplayAndOptions) {
    const QList<RuleValueOption> options = {{"a", "Alpha", std::nullopt, "alpha"}};
    struct Case {
        const char* name;
        RuleComponentKind componentKind;
        RuleValueSchema schema;
        Kind kind;
        Control::Binding binding;
        std::optional<double> width;
    };
    const auto action = RuleComponentKind::action;
    const auto trigger = RuleComponentKind::trigger;
    const auto number = [](RuleValueDisplay display) {
        return RuleValueSchema({.valueType = RuleValueType::number, .display = display});
    };
    const QList<Case> cases = {
        {"action number", action, number(RuleValueDisplay::numberField), Kind::numericValue,
         Control::Binding::value, std::nullopt},
        {"trigger number", trigger, number(RuleValueDisplay::numberField), Kind::valueEditor,
         Control::Binding::value, std::nullopt},
        {"compact number", action, number(RuleValueDisplay::compactNumberField), Kind::valueEditor,
         Control::Binding::value, std::nullopt},
        {"compact menu", trigger,
         RuleValueSchema({.valueType = RuleValueType::string,
                          .options = options,
                          .display = RuleValueDisplay::compactMenu}),
         Kind::enumPicker, Control::Binding::text, 84},
        {"menu", trigger,
         RuleValueSchema(
             {.valueType = RuleValueType::string, .options = options, .display = RuleValueDisplay::menu}),
         Kind::enumPicker, Control::Binding::text, std::nullopt},
        {"weekdays", trigger, RuleValueSchema::weekdays(), Kind::weekdayPicker, Control::Binding::listText,
         std::nullopt},
        {"hotkey", trigger, RuleValueSchema::hotKey(), Kind::hotkeyRecorder, Control::Binding::hotkey,
         std::nullopt},
        {"typed string", action, RuleValueSchema::typedString(), Kind::typedString, Control::Binding::text,
         std::nullopt},
        {"region", action, RuleValueSchema::regionPosition(), Kind::nothing, Control::Binding::none,
         std::nullopt},
        {"point", action, RuleValueSchema::pointTarget(), Kind::nothing, Control::Binding::none,
         std::nullopt},
        {"window target", action, RuleValueSchema::windowTarget(), Kind::windowTarget, Control::Binding::none,
         std::nullopt},
        {"window position", action, RuleValueSchema::windowPosition(), Kind::windowPosition,
         Control::Binding::none, std::nullopt},
        {"capture target", action, RuleValueSchema::captureTarget(), Kind::windowParameter,
         Control::Binding::none, std::nullopt},
        {"window size", action, RuleValueSchema::windowSize(), Kind::windowSize, Control::Binding::none,
         std::nullopt},
        {"application", trigger, RuleValueSchema::application(), Kind::application, Control::Binding::none,
         std::nullopt},
        {"application list", action, RuleValueSchema::applicationList(), Kind::applicationList,
         Control::Binding::none, std::nullopt},
    };
    for (const Case& c : cases) {
        SentenceFixture fixture;
        const Control control =
            inlineComponentControl(parameterWith("p", c.schema), fixture.context(c.componentKind));
        EXPECT_EQ(control.kind, c.kind) << c.name;
        EXPECT_EQ(control.binding, c.binding) << c.name;
        EXPECT_EQ(control.width, c.width) << c.name;
    }
}

TEST(InlineParameterControl, TimePickersStopAt23ExceptTheEndBoundary) {
    struct Case {
        RuleValueDisplay display;
        int maximumHour;
        bool hasPlaceholder;
    };
    const QList<Case> cases = {
        {RuleValueDisplay::scheduleEndBoundaryTime, 24, true},
        {RuleValueDisplay::scheduleBoundaryTime, 23, true},
        {RuleValueDisplay::scheduleTime, 23, false},
    };
    for (const Case& c : cases) {
        SentenceFixture fixture;
        const auto parameter = parameterWith(
            "time", RuleValueSchema({.valueType = RuleValueType::string, .display = c.display}));
        const Control control =
            inlineValueControl(parameter, fixture.context(RuleComponentKind::trigger), 58);
        EXPECT_EQ(control.kind, Kind::timePicker);
        EXPECT_EQ(control.maximumHour, c.maximumHour);
        EXPECT_EQ(control.placeholder.has_value(), c.hasPlaceholder);
        EXPECT_EQ(control.width, 58);
    }
}

TEST(InlineParameterControl, AnUnknownStoredOptionShowsTheTitleAndIsKept) {
    SentenceFixture fixture;
    fixture.instance.configuration.values["mode"] = RuleComponentValue::string("retired");
    const auto parameter =
        parameterWith("mode", RuleValueSchema({.valueType = RuleValueType::string,
                                               .options = {{"a", "Alpha", std::nullopt, "alpha"}}}));
    const Control control = inlineValueControl(parameter, fixture.context(), std::nullopt);
    EXPECT_EQ(control.title, "Size");
    EXPECT_EQ(fixture.instance.configuration.values.at("mode"), RuleComponentValue::string("retired"));

    fixture.instance.configuration.values["mode"] = RuleComponentValue::string("a");
    EXPECT_EQ(inlineValueControl(parameter, fixture.context(), std::nullopt).title, "alpha");
}

TEST(InlineParameterControl, ClearingEveryWeekdayStoresTheEmptyText) {
    SentenceFixture fixture;
    auto parameter = parameterWith("weekdays", RuleValueSchema::weekdays());
    parameter.defaultValue = RuleComponentValue::string("2");
    const auto context = fixture.context(RuleComponentKind::trigger);
    ASSERT_EQ(inlineValueControl(parameter, context, std::nullopt).binding, Control::Binding::listText);
    context.stringBinding(parameter, true).set("");
    EXPECT_EQ(fixture.instance.configuration.values.at("weekdays"), RuleComponentValue::string(""));
    EXPECT_EQ(context.stringBinding(parameter, true).get(), "");
}

TEST(ApplicationParameterEditors, ExtraEntriesByDisplayAndKind) {
    SentenceFixture fixture;
    const auto url = parameterWith("openWith", RuleValueSchema::urlApplication());
    const auto app = parameterWith("application", RuleValueSchema::application());

    const auto urlSettings = applicationValueEditor(url, fixture.context());
    ASSERT_TRUE(urlSettings.supplementaryAction);
    EXPECT_EQ(urlSettings.supplementaryAction->title, "Use Default Application");
    EXPECT_FALSE(urlSettings.showsRecents);
    EXPECT_EQ(urlSettings.mode, RuleApplicationPickerMode::openingApplication);

    EXPECT_FALSE(applicationValueEditor(app, fixture.context(RuleComponentKind::action)).supplementaryAction);
    const auto triggerSettings = applicationValueEditor(app, fixture.context(RuleComponentKind::trigger));
    ASSERT_TRUE(triggerSettings.supplementaryAction);
    EXPECT_EQ(triggerSettings.supplementaryAction->title, "Match Any Application");
    EXPECT_EQ(triggerSettings.selectionTitle, "Application");
    triggerSettings.selection.set(triggerSettings.supplementaryAction->reference);
    EXPECT_EQ(applicationValueEditor(app, fixture.context(RuleComponentKind::trigger)).selectionTitle,
              "Any Application");
    EXPECT_EQ(triggerSettings.pickerID, "6F1C1D1E-0000-4000-8000-00000000ABCD:application");
}

TEST(ApplicationParameterEditors, ListItemsShareThePickerBindingAndClearToAnEmptyReference) {
    SentenceFixture fixture;
    auto apps = parameterWith("applications", RuleValueSchema::applicationList());
    apps.minimumItemCount = 0;
    const auto context = fixture.context();
    const RuleInlineAddButtonSettings emptyAdd = applicationListAddButton(apps, context);
    EXPECT_EQ(emptyAdd.title, "Size");
    emptyAdd.action();
    emptyAdd.action();
    EXPECT_FALSE(applicationListAddButton(apps, context).title);

    const auto first = applicationListItemEditor(apps, 0, context);
    const auto second = applicationListItemEditor(apps, 1, context);
    EXPECT_TRUE(first.pickerID.endsWith(":applications:0"));
    EXPECT_TRUE(second.pickerID.endsWith(":applications:1"));
    first.pickerParameterID.set(first.pickerID);
    EXPECT_EQ(second.pickerParameterID.get(), first.pickerID);

    first.selection.set(RuleApplicationReference{"Files", std::nullopt, std::nullopt});
    EXPECT_EQ(applicationListItemEditor(apps, 0, context).selectionTitle, "Files");
    first.selection.set(std::nullopt);
    const auto* stored = fixture.instance.configuration.values.at("applications").asArray();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->front(), RuleComponentValue::application({}));
    EXPECT_TRUE(bool(first.remove));
}

} // namespace
} // namespace mivo
