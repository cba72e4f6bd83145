#include "../../../widgets/widget_screenshots.h"
#include "composite_test_support.h"
#include "model/configurations/rule_keyboard_input.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/environment/ui_environment.h"

#include <QTest>
#include <QVBoxLayout>

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;

/// One action instance shown as a sentence with the services its controls need.
struct CompositeSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    RuleComponentInstance instance;
    int writes = 0;

    std::unique_ptr<RuleComponentInlineDescriptionView>
    view(const QString& lead, const RuleParameterDefinition& parameter, QWidget* parent = nullptr) {
        RuleComponentInlineDescriptionView::Inputs inputs;
        inputs.instance = {[this] { return instance; },
                           [this](const RuleComponentInstance& next) {
                               ++writes;
                               instance = next;
                           }};
        inputs.presentation.kind = RuleComponentKind::action;
        inputs.presentation.segments = {RuleComponentDescriptionSegment::text(lead),
                                        RuleComponentDescriptionSegment::parameter(parameter)};
        inputs.presentation.parameters = {parameter};
        inputs.services.clock = &clock;
        inputs.services.settings = &settings;
        inputs.services.keyboardGrab = &grab;
        auto view = std::make_unique<RuleComponentInlineDescriptionView>(std::move(inputs), parent);
        view->resize(620, 120);
        view->show();
        runQueuedCalls();
        return view;
    }
    const RuleComponentValue& stored(const QString& id) const { return instance.configuration.values.at(id); }
};

QList<Kind> partKinds(const RuleComponentInlineDescriptionView& view) {
    QList<Kind> kinds;
    for (const RuleInlinePartSlot& slot : view.partSlots()) {
        kinds.append(slot.part.kind);
    }
    return kinds;
}

TEST(CompositeEditorsInSentence, TheNumericFieldIsEditableInPlaceWhileFocused) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        double stored;
        QString unfocused;
        QString focused;
        QString typed;
        double written;
        RuleValueNumberInput input = RuleValueNumberInput::decimal;
        bool refused = false;
    };
    const QList<Case> cases = {
        {QLocale::English, QLocale::UnitedStates, 1234.5678, "1,234.568", "1234.5678", "1234.5679",
         1234.5679},
        {QLocale::German, QLocale::Germany, 2.5, "2,5", "2.5", "2.75", 2.75},
        {QLocale::German, QLocale::Germany, 2.5, "2,5", "2.5", "3,25", 3.25},
        // A point in a whole-number field stays on screen, refused; the digits before it count.
        {QLocale::English, QLocale::UnitedStates, 7, "7", "7", "12.5", 12, RuleValueNumberInput::integer,
         true},
    };
    for (const Case& c : cases) {
        const RuleParameterDefinition amount =
            parameterWith("amount",
                          RuleValueSchema({.valueType = RuleValueType::number,
                                           .display = RuleValueDisplay::numberField,
                                           .numberInput = c.input}),
                          "Amount");
        const ScopedLocale locale(c.language, c.territory);
        CompositeSentence sentence;
        sentence.instance.configuration.values["amount"] = RuleComponentValue::number(c.stored);
        auto view = sentence.view("Wait", amount);
        ASSERT_EQ(view->partSlots().size(), 2);
        auto* editor = qobject_cast<RuleNumericValueEditorWidget*>(view->partSlots()[1].widget);
        ASSERT_NE(editor, nullptr);
        auto* content = editor->findChild<RuleInlineTypedStringContent*>();
        ASSERT_NE(content, nullptr);
        // The shown window may have handed the field the focus.
        content->clearFocus();
        runQueuedCalls();
        EXPECT_EQ(content->toPlainText(), c.unfocused);

        // Focusing and leaving without typing shows the other forms and writes nothing.
        view->activateWindow();
        content->setFocus();
        runQueuedCalls();
        EXPECT_TRUE(editor->itemEditor()->model().isTextFocused);
        EXPECT_EQ(content->toPlainText(), c.focused);
        content->clearFocus();
        runQueuedCalls();
        EXPECT_EQ(content->toPlainText(), c.unfocused);
        EXPECT_EQ(sentence.writes, 0);

        content->setFocus();
        runQueuedCalls();
        content->selectAll();
        // Key by key, each write's rebuild of the sentence in between.
        for (const QChar key : c.typed) {
            QTest::keyClicks(content, QString(key));
            runQueuedCalls();
        }
        EXPECT_EQ(sentence.stored("amount"), RuleComponentValue::number(c.written)) << c.typed.toStdString();
        EXPECT_EQ(content->toPlainText(), c.typed);
        EXPECT_EQ(content->textColor() == appPaletteOf(content).dangerForeground, c.refused)
            << c.typed.toStdString();
        EXPECT_EQ(content->toolTip().isEmpty(), !c.refused) << c.typed.toStdString();
    }
}

void shootInBothThemes(const QString& name, const std::function<void(QWidget&)>& fill) {
    for (const bool dark : {false, true}) {
        EditorBackdrop root;
        UiEnvironment::set(root, UiEnvironment::defaults(&root).withPalette(dark ? AppPalette::dark()
                                                                                 : AppPalette::light()));
        root.resize(640, 130);
        fill(root);
        root.show();
        runQueuedCalls();
        saveWidgetScreenshot(root, name + (dark ? "_dark" : "_light"));
    }
}

TEST(CompositeEditorsInSentence, AFolderImageSourceReadsAsOneSentence) {
    const RuleParameterDefinition source =
        parameterWith("sourceImage", RuleValueSchema::imageSource(), "Source Image");
    shootInBothThemes("composite_folder_image_source", [&](QWidget& root) {
        static CompositeSentence sentence;
        sentence.instance.configuration.values["sourceImage"] =
            dictionary({{"source", text("folder")}, {"folderPath", text("/home/ada/Pictures/Screenshots")}});
        auto* view = sentence.view("Resize", source, &root).release();
        view->move(10, 10);
        EXPECT_EQ(partKinds(*view),
                  QList<Kind>({Kind::text, Kind::text, Kind::imageSource, Kind::text, Kind::imageSource,
                               Kind::text, Kind::imageSource, Kind::text, Kind::imageSource}));
    });
}

TEST(CompositeEditorsInSentence, TheResizeEditorInBothModes) {
    const RuleParameterDefinition resize = parameterWith("resize", RuleValueSchema::imageResize(), "Resize");
    for (const QString mode : {"fit-within", "percentage"}) {
        shootInBothThemes("composite_image_resize_" + mode, [&](QWidget& root) {
            static CompositeSentence sentence;
            sentence.instance.configuration.values["resize"] = dictionary({{"resizeMode", text(mode)}});
            auto* view = sentence.view("Resize to", resize, &root).release();
            view->move(10, 10);
            auto* editor = qobject_cast<RuleImageSettingsEditorWidget*>(view->partSlots().back().widget);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->pieces().size(), mode == "percentage" ? 2 : 6);
        });
    }
}

TEST(CompositeEditorsInSentence, AKeyboardSequenceOfTextAndKeySteps) {
    const RuleParameterDefinition inputs =
        parameterWith("inputs", RuleValueSchema::keyboardInputSequence(), "Inputs");
    shootInBothThemes("composite_keyboard_sequence", [&](QWidget& root) {
        static CompositeSentence sentence;
        RuleKeyboardInputItem key;
        key.source = RuleKeyboardInputSource::key;
        key.keystroke = RuleKeystroke::paste();
        RuleKeyboardInputItem typed;
        typed.text = "Hello, world";
        sentence.instance.configuration.values["inputs"] =
            RuleKeyboardInputSequence::componentValue({typed, key, RuleKeyboardInputItem{}});
        auto* view = sentence.view("Type", inputs, &root).release();
        view->move(10, 10);
        EXPECT_EQ(partKinds(*view), QList<Kind>({Kind::text, Kind::keyboardInputItem, Kind::keyboardInputItem,
                                                 Kind::keyboardInputItem, Kind::keyboardInputAdd}));
    });
}

TEST(CompositeEditorsInSentence, AnEmptyKeyboardInputTakesItsFirstStepFromTyping) {
    const RuleParameterDefinition inputs =
        parameterWith("inputs", RuleValueSchema::keyboardInputSequence(), "Inputs");
    CompositeSentence sentence;
    auto view = sentence.view("Type", inputs);
    ASSERT_EQ(partKinds(*view), QList<Kind>({Kind::text, Kind::keyboardInputItem, Kind::keyboardInputAdd}));
    auto* item = qobject_cast<RuleInlineVariantValueItemEditor*>(view->partSlots()[1].widget);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->removeButton(), nullptr);
    auto* content = item->findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->sizing().placeholder, "Text");
    view->activateWindow();
    content->setFocus();
    QTest::keyClick(content, Qt::Key_A);
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("inputs"),
              RuleComponentValue::array({dictionary({{"source", text("text")}, {"text", text("a")}})}));
}

} // namespace
} // namespace mivo
