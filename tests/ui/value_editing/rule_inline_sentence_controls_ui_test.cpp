#include "model/configurations/rule_region_configuration.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_workspace.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "ui/application_picker/rule_inline_application_picker.h"
#include "ui/controls/datetime/rule_inline_time_picker.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "ui/controls/rule_inline_line_field.h"
#include "ui/controls/rule_region_editors.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"
#include "value_editing_test_support.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::parameterWith;
using Variant = RuleInlineValueVariant;

/// Every service a sentence's controls use, simulated, and an instance held by the test.
class SentenceControls : public ::testing::Test {
protected:
    RuleInlineControlServices services() {
        RuleInlineControlServices all;
        all.clock = &clock;
        all.workspace = &workspace;
        all.applicationDiscovery = &discovery;
        all.applicationIcons = &icons;
        all.keyboardGrab = &grab;
        all.shortcutCatalog = &catalog;
        all.notifications = &hub;
        all.settings = &settings;
        return all;
    }

    std::unique_ptr<RuleComponentInlineDescriptionView>
    view(const QList<RuleParameterDefinition>& parameters, RuleComponentKind kind = RuleComponentKind::action,
         bool withServices = true) {
        RuleComponentInlineDescriptionView::Inputs inputs;
        inputs.instance = {[this] { return instance; },
                           [this](const RuleComponentInstance& next) {
                               ++writes;
                               instance = next;
                           }};
        inputs.presentation.kind = kind;
        inputs.presentation.segments.append(RuleComponentDescriptionSegment::text("Do"));
        for (const RuleParameterDefinition& parameter : parameters) {
            inputs.presentation.segments.append(RuleComponentDescriptionSegment::parameter(parameter));
            inputs.presentation.parameters.append(parameter);
        }
        if (withServices) {
            inputs.services = services();
        }
        auto sentence = std::make_unique<RuleComponentInlineDescriptionView>(std::move(inputs));
        sentence->resize(600, 200);
        sentence->show();
        return sentence;
    }

    /// The controls of a sentence, words left out.
    static QList<QWidget*> controls(const RuleComponentInlineDescriptionView& sentence) {
        QList<QWidget*> widgets;
        for (const RuleInlinePartSlot& slot : sentence.partSlots()) {
            if (slot.part.kind != RuleComponentInlineEditorPart::Kind::text) {
                widgets.append(slot.widget);
            }
        }
        return widgets;
    }

    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    RuleApplicationDiscovery discovery{workspace};
    ApplicationIconCache icons{workspace};
    SimulatedKeyboardGrab grab;
    NotificationHub hub;
    SimulatedScriptHost host{clock};
    RuleShortcutCatalog catalog{host, clock, hub};
    MemorySettings settings;
    RuleComponentInstance instance;
    int writes = 0;
};

RuleValueSchema withDisplay(RuleValueType type, RuleValueDisplay display) {
    return RuleValueSchema({.valueType = type, .display = display});
}

TEST_F(SentenceControls, EachControlKindBecomesItsWidget) {
    const struct {
        RuleValueSchema schema;
        RuleComponentKind kind;
        const char* widget;
        /// Without the services.
        const char* bare;
    } cases[] = {
        {RuleValueSchema::application(), RuleComponentKind::trigger, "mivo::RuleInlineApplicationPicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::urlApplication(), RuleComponentKind::action, "mivo::RuleInlineApplicationPicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::weekdays(), RuleComponentKind::trigger, "mivo::RuleInlineSetPickerField",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::monthSet(), RuleComponentKind::trigger, "mivo::RuleInlineSetPickerField",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::monthDays(), RuleComponentKind::trigger, "mivo::RuleInlineSetPickerField",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::yearlyDates(), RuleComponentKind::trigger, "mivo::RuleInlineSetPickerField",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::scheduleTime(), RuleComponentKind::trigger, "mivo::RuleInlineTimePicker",
         "mivo::RuleInlineTimePicker"},
        {RuleValueSchema::time(), RuleComponentKind::condition, "mivo::RuleInlineTimePicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::date(), RuleComponentKind::condition, "mivo::RuleInlineDatePicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::hotKey(), RuleComponentKind::trigger, "mivo::RuleInlineHotkeyRecorder",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::shortcutsAppShortcut(), RuleComponentKind::action, "mivo::RuleInlineShortcutPicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::folderPath(), RuleComponentKind::action, "mivo::RuleInlineFilePicker",
         "mivo::RuleInlineInertChip"},
        {RuleValueSchema::typedString(), RuleComponentKind::trigger, "mivo::RuleInlineTypedStringField",
         "mivo::RuleInlineTypedStringField"},
        {withDisplay(RuleValueType::string, RuleValueDisplay::modifierPicker), RuleComponentKind::trigger,
         "mivo::RuleInlineModifierPicker", "mivo::RuleInlineModifierPicker"},
        {withDisplay(RuleValueType::string, RuleValueDisplay::audioOutputDevicePicker),
         RuleComponentKind::action, "mivo::RuleInlineAudioOutputDevicePicker",
         "mivo::RuleInlineAudioOutputDevicePicker"},
        {RuleValueSchema::text(), RuleComponentKind::action, "mivo::RuleInlineValueTextField",
         "mivo::RuleInlineValueTextField"},
        {RuleValueSchema::count(), RuleComponentKind::condition, "mivo::RuleInlineValueTextField",
         "mivo::RuleInlineValueTextField"},
    };
    for (const auto& example : cases) {
        const RuleParameterDefinition parameter = parameterWith("value", example.schema);
        for (const bool withServices : {true, false}) {
            auto sentence = view({parameter}, example.kind, withServices);
            const QList<QWidget*> widgets = controls(*sentence);
            ASSERT_EQ(widgets.size(), 1) << rawValue(example.schema.display).toStdString();
            EXPECT_STREQ(widgets[0]->metaObject()->className(), withServices ? example.widget : example.bare)
                << rawValue(example.schema.display).toStdString() << " services " << withServices;
        }
    }
}

TEST_F(SentenceControls, AKeptControlFollowsTheValueAndWritesOnlyEdits) {
    const RuleParameterDefinition time = parameterWith("time", RuleValueSchema::scheduleTime());
    const RuleParameterDefinition hotkey = parameterWith("hotkey", RuleValueSchema::hotKey());
    instance.configuration.values["time"] = RuleComponentValue::string("08:30:00");
    auto sentence = view({time, hotkey}, RuleComponentKind::trigger);
    auto* picker = qobject_cast<RuleInlineTimePicker*>(controls(*sentence)[0]);
    auto* recorder = qobject_cast<RuleInlineHotkeyRecorder*>(controls(*sentence)[1]);
    ASSERT_TRUE(picker && recorder);
    EXPECT_EQ(picker->value(), "08:30:00");

    // A change made elsewhere (an undo) reaches the kept controls and writes nothing.
    instance.configuration.values["time"] = RuleComponentValue::string("21:00:00");
    instance.configuration.values["hotkey"] =
        RuleComponentValue::string("keyCode:40;modifiers:command;display:K");
    sentence->rebuild();
    EXPECT_EQ(controls(*sentence)[0], picker);
    EXPECT_EQ(controls(*sentence)[1], recorder);
    EXPECT_EQ(picker->value(), "21:00:00");
    ASSERT_TRUE(recorder->hotkey());
    EXPECT_EQ(writes, 0);

    // An edit in the control is stored, and the rebuilt sentence keeps it in place.
    emit picker->valueEdited("09:15:00");
    emit recorder->hotkeyEdited(std::nullopt);
    test::runQueuedCalls();
    EXPECT_EQ(instance.configuration.values.at("time"), RuleComponentValue::string("09:15:00"));
    EXPECT_FALSE(instance.configuration.values.contains("hotkey"));
    EXPECT_EQ(controls(*sentence)[0], picker);
    EXPECT_EQ(sentence->createdControlCount(), 3);
}

TEST_F(SentenceControls, ApplicationListItemsAndTheAddButtonFollowTheList) {
    RuleParameterDefinition list = parameterWith("apps", RuleValueSchema::applicationList(), "Apps");
    list.minimumItemCount = 0;
    auto sentence = view({list});
    QList<QWidget*> widgets = controls(*sentence);
    ASSERT_EQ(widgets.size(), 1);
    auto* add = qobject_cast<RuleInlineVariantValueAddButton*>(widgets[0]);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Apps +");

    // Adding an item: its picker, then the add button as an icon.
    add->click();
    test::runQueuedCalls();
    widgets = controls(*sentence);
    ASSERT_EQ(widgets.size(), 2);
    EXPECT_NE(qobject_cast<RuleInlineApplicationPicker*>(widgets[0]), nullptr);
    auto* icon = qobject_cast<RuleInlineVariantValueAddButton*>(widgets[1]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->title(), std::nullopt);
    EXPECT_EQ(instance.configuration.values.at("apps"),
              RuleComponentValue::array({RuleComponentValue::application(RuleApplicationReference{})}));

    // With a minimum of one the only item has no remove button; a second item gives it one,
    // so its picker is made again, and the one after it is new.
    list.minimumItemCount = 1;
    auto required = view({list});
    widgets = controls(*required);
    ASSERT_EQ(widgets.size(), 2);
    qobject_cast<RuleInlineVariantValueAddButton*>(widgets[1])->click();
    test::runQueuedCalls();
    const QList<QWidget*> three = controls(*required);
    ASSERT_EQ(three.size(), 3);
    EXPECT_NE(three[0], widgets[0]);
    EXPECT_NE(qobject_cast<RuleInlineApplicationPicker*>(three[1]), nullptr);
}

TEST_F(SentenceControls, ACropRegionIsSetUpThroughItsPositionAndSizeEditors) {
    RuleParameterDefinition position = parameterWith("cropPosition", RuleValueSchema::regionPosition());
    position.defaultValue = RuleRegionPositionConfiguration::defaultComponentValue();
    RuleParameterDefinition size = parameterWith("cropSize", RuleValueSchema::regionSize());
    size.defaultValue = RuleRegionSizeConfiguration::defaultComponentValue();
    auto sentence = view({position, size});
    QList<QWidget*> widgets = controls(*sentence);
    ASSERT_EQ(widgets.size(), 2);
    auto* where = qobject_cast<RuleInlineRegionPositionEditor*>(widgets[0]);
    auto* howBig = qobject_cast<RuleInlineRegionSizeEditor*>(widgets[1]);
    ASSERT_TRUE(where && howBig) << widgets[0]->metaObject()->className();
    EXPECT_EQ(where->modeLabelText(), "Center");
    EXPECT_EQ(howBig->fieldLabelTexts(), (QStringList{"%", "\u00d7", "%"}));

    // Coordinates in the image's pixels, typed key by key.
    where->menuItems()[1].action();
    test::runQueuedCalls();
    ASSERT_EQ(controls(*sentence)[0], where);
    ASSERT_EQ(where->numberFields().size(), 2);
    EXPECT_EQ(where->fieldLabelTexts(), (QStringList{"px", ",", "px"}));
    const auto type = [](RuleRegionNumberContent* field, const char* text) {
        field->field().setFocus();
        for (const char key : QByteArray(text)) {
            QTest::keyClick(&field->field(), key);
            test::runQueuedCalls();
        }
        QTest::keyClick(&field->field(), Qt::Key_Return);
        test::runQueuedCalls();
    };
    type(where->numberFields()[0], "10");
    type(where->numberFields()[1], "20");
    type(howBig->numberFields()[0], "50");
    type(howBig->numberFields()[1], "25");
    const auto number = [](double value) {
        return RuleComponentValue::number(value);
    };
    EXPECT_EQ(instance.configuration.values.at("cropPosition"),
              RuleComponentValue::dictionary({{"positionMode", RuleComponentValue::string("coordinates")},
                                              {"x", number(10)},
                                              {"y", number(20)}}));
    EXPECT_EQ(instance.configuration.values.at("cropSize"),
              RuleComponentValue::dictionary({{"sizeMode", RuleComponentValue::string("percentage")},
                                              {"width", number(50)},
                                              {"height", number(25)}}));
    // The sentence follows the chosen mode, and the editors stay where they are.
    QStringList words;
    for (const RuleInlinePartSlot& slot : sentence->partSlots()) {
        if (slot.part.kind == RuleComponentInlineEditorPart::Kind::text) {
            words.append(slot.part.text);
        }
    }
    EXPECT_TRUE(words.contains("starting from the top-left at")) << words.join(' ').toStdString();
    EXPECT_EQ(controls(*sentence), (QList<QWidget*>{where, howBig}));
}

TEST_F(SentenceControls, ANumberFieldKeepsWhatIsTypedAndShowsWhatItRefuses) {
    struct Case {
        const char* name;
        RuleValueSchema schema;
        const char* typed;
        bool refused;
        RuleComponentValue stored;
        /// The text after Return.
        const char* submitted;
    };
    RuleValueSchema seconds = withDisplay(RuleValueType::number, RuleValueDisplay::compactNumberField);
    seconds.range = RuleValueRange{1, {}, 1};
    seconds.numberInput = RuleValueNumberInput::integer;
    const RuleValueSchema decimal = withDisplay(RuleValueType::number, RuleValueDisplay::compactNumberField);
    const Case cases[] = {
        {"fraction of whole seconds", seconds, "2.5", true, RuleComponentValue::number(2), "2"},
        {"second point", decimal, "1.2.3", true, RuleComponentValue::number(1.2), "1.2"},
        {"decimal", decimal, "1.25", false, RuleComponentValue::number(1.25), "1.25"},
    };
    for (const Case& c : cases) {
        instance = {};
        auto sentence = view({parameterWith("count", c.schema)});
        auto* field = qobject_cast<RuleInlineValueTextField*>(controls(*sentence)[0]);
        ASSERT_NE(field, nullptr) << c.name;
        auto* content = field->field()->content();
        content->setFocus();
        for (const char key : QByteArray(c.typed)) {
            QTest::keyClick(content, key);
            test::runQueuedCalls();
        }
        // Every keystroke stays on screen; a text the field cannot take is drawn as refused
        // and says what the field takes.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << c.name;
        EXPECT_EQ(field->isRefused(), c.refused) << c.name;
        EXPECT_EQ(content->textColor() == appPaletteOf(content).dangerForeground, c.refused) << c.name;
        EXPECT_EQ(content->toolTip().isEmpty(), !c.refused) << c.name;
        EXPECT_EQ(instance.configuration.values.at("count"), c.stored) << c.name;

        QTest::keyClick(content, Qt::Key_Return);
        test::runQueuedCalls();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.submitted)) << c.name;
        EXPECT_FALSE(field->isRefused()) << c.name;
        EXPECT_NE(content->textColor(), appPaletteOf(content).dangerForeground) << c.name;
        EXPECT_EQ(instance.configuration.values.at("count"), c.stored) << c.name;
    }
}

TEST_F(SentenceControls, ATextChangedElsewhereLeavesTheCaretWhereItWas) {
    const struct {
        const char* name;
        const char* changed;
        int caret;
    } cases[] = {
        {"longer", "hello there world", 3},
        {"shorter than the caret", "he", 2},
    };
    for (const auto& c : cases) {
        instance = {};
        instance.configuration.values.insert_or_assign("text", RuleComponentValue::string("hello"));
        auto sentence = view({parameterWith("text", RuleValueSchema::text())});
        auto* field = qobject_cast<RuleInlineValueTextField*>(controls(*sentence)[0]);
        ASSERT_NE(field, nullptr) << c.name;
        auto* content = field->field()->content();
        QTextCursor cursor = content->textCursor();
        cursor.setPosition(3);
        content->setTextCursor(cursor);

        // An undo, say, while the field is idle.
        instance.configuration.values.insert_or_assign("text", RuleComponentValue::string(c.changed));
        sentence->rebuild();
        test::runQueuedCalls();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.changed)) << c.name;
        EXPECT_EQ(content->textCursor().position(), c.caret) << c.name;
    }
}

TEST_F(SentenceControls, TheVariantItemEditorShowsTheSelectedForm) {
    QString selection = "missing";
    QString text;
    const auto configuration = [&] {
        return RuleInlineVariantValueConfiguration{
            {{"label", QString(60, 'w') + "|" + QString(60, 'm'), Variant::LabelEditor{}},
             {"text", "Text",
              Variant::TextEditor{
                  .placeholder = "Text", .text = bindingOver(text), .maximumWidth = {}, .onSubmit = {}}},
             {"key", "Keystroke",
              Variant::KeystrokeEditor{{[] { return std::optional<RuleKeystroke>(); },
                                        [](auto) {
                                        }}}}},
            bindingOver(selection)};
    };
    QWidget host;
    auto* editor = new RuleInlineVariantValueItemEditor(
        configuration(), [] {}, services(), &host);
    host.show();
    test::runQueuedCalls();

    // A selection naming no variant shows the first, cut short at its end, and is not rewritten.
    const QString shown = editor->shownLabelTitle();
    EXPECT_TRUE(shown.startsWith("www")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetricsF(systemFont(12.5, QFont::DemiBold)).horizontalAdvance(shown), 180);
    EXPECT_EQ(selection, "missing");
    for (const auto& item : editor->variantMenuItems()) {
        EXPECT_FALSE(item.systemImage) << item.title.toStdString();
    }
    EXPECT_NE(editor->removeButton(), nullptr);

    // The text form edits through its binding; choosing the keystroke form starts recording.
    editor->chooseVariant("text");
    EXPECT_EQ(selection, "text");
    auto* content = editor->formEditor()->findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(content, nullptr);
    content->setFocus();
    QTest::keyClicks(content, "hi");
    EXPECT_EQ(text, "hi");
    editor->chooseVariant("key");
    test::runQueuedCalls();
    auto* keystroke = editor->formEditor()->findChild<RuleInlineKeystrokeContent*>();
    ASSERT_NE(keystroke, nullptr);
    EXPECT_TRUE(keystroke->recorder().isRecording());
    EXPECT_TRUE(editor->model().isControlActive());

    // No variants: nothing shows, not even the remove button.
    editor->update({{}, bindingOver(selection)});
    EXPECT_EQ(editor->formEditor(), nullptr);
    EXPECT_TRUE(editor->shell()->isHidden());
}

TEST_F(SentenceControls, AVariantItemEditorHoldingTheFocusGoesWithoutReadingItsValue) {
    // A drawer torn down while its text form is being typed in (another rule chosen) destroys the
    // models before the editors: the editor going must not move the focus and ask them again.
    QString selection = "text";
    QString text = "hello";
    bool gone = false;
    int readsAfterGone = 0;
    const ValueBinding<QString> watchedSelection{[&] {
                                                     readsAfterGone += gone ? 1 : 0;
                                                     return selection;
                                                 },
                                                 [&](const QString& next) {
                                                     selection = next;
                                                 }};
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    auto* editor = new RuleInlineVariantValueItemEditor(
        RuleInlineVariantValueConfiguration{
            {{"text", "Text",
              Variant::TextEditor{
                  .placeholder = "Text", .text = bindingOver(text), .maximumWidth = {}, .onSubmit = {}}}},
            watchedSelection},
        [] {}, services(), &host);
    layout->addWidget(editor);
    layout->addWidget(new QLineEdit(&host));
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* content = editor->formEditor()->findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(content, nullptr);
    content->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), content);

    gone = true;
    delete editor;
    EXPECT_EQ(readsAfterGone, 0);
}

TEST_F(SentenceControls, TheVariantValueEditorShowsItemsWithinTheLimits) {
    const auto item = RuleComponentValue::string("x");
    const struct {
        const char* name;
        RuleValueCardinality cardinality;
        RuleComponentValue stored;
        qint64 minimum;
        std::optional<qint64> maximum;
        int items;
        int removable;
        bool add;
    } cases[] = {
        {"string, minimum 0", RuleValueCardinality::multiple, RuleComponentValue::string("a"), 0,
         std::nullopt, 0, 0, true},
        {"empty, minimum 1", RuleValueCardinality::multiple, RuleComponentValue::array({}), 1, std::nullopt,
         1, 0, true},
        {"three of at most 3", RuleValueCardinality::multiple, RuleComponentValue::array({item, item, item}),
         1, 3, 3, 3, false},
        {"one, minimum 1", RuleValueCardinality::multiple, RuleComponentValue::array({item}), 1, std::nullopt,
         1, 0, true},
        {"single", RuleValueCardinality::single, RuleComponentValue::array({item, item}), 0, std::nullopt, 1,
         0, false},
    };
    for (const auto& example : cases) {
        test::RecordedValue stored(example.stored);
        QString selection = "text";
        RuleInlineVariantValueEditor editor(
            {example.cardinality, stored.binding(), RuleComponentValue::string(""), example.maximum,
             example.minimum},
            [&selection](const RuleValueBinding& value) {
                return RuleInlineVariantValueConfiguration{{{"text", "Text",
                                                             Variant::TextEditor{.placeholder = "Text",
                                                                                 .text = stringValue(value),
                                                                                 .maximumWidth = {},
                                                                                 .onSubmit = {}}}},
                                                           bindingOver(selection)};
            },
            services());
        EXPECT_EQ(editor.itemEditors().size(), example.items) << example.name;
        int removable = 0;
        for (auto* itemEditor : editor.itemEditors()) {
            removable += itemEditor->removeButton() ? 1 : 0;
        }
        EXPECT_EQ(removable, example.removable) << example.name;
        EXPECT_EQ(editor.addButton() != nullptr, example.add) << example.name;
        EXPECT_TRUE(stored.writes.isEmpty()) << example.name;
    }

    // Removing one of three brings the add button back.
    test::RecordedValue stored(RuleComponentValue::array({item, item, item}));
    QString selection = "text";
    RuleInlineVariantValueEditor editor(
        {RuleValueCardinality::multiple, stored.binding(), RuleComponentValue::string(""), 3, 1},
        [&selection](const RuleValueBinding& value) {
            return RuleInlineVariantValueConfiguration{{{"text", "Text",
                                                         Variant::TextEditor{.placeholder = "Text",
                                                                             .text = stringValue(value),
                                                                             .maximumWidth = {},
                                                                             .onSubmit = {}}}},
                                                       bindingOver(selection)};
        },
        services());
    stored.value = RuleComponentValue::array({item, item});
    editor.refresh();
    EXPECT_EQ(editor.itemEditors().size(), 2);
    ASSERT_NE(editor.addButton(), nullptr);
    editor.addButton()->click();
    EXPECT_EQ(stored.value, RuleComponentValue::array({item, item, RuleComponentValue::string("")}));
}

} // namespace
} // namespace mivo
