#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/environment/ui_environment.h"

#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace mivo {
namespace {

RuleParameterDefinition parameterWith(QString id, QString title, RuleValueSchema schema) {
    RuleParameterDefinition definition;
    definition.id = std::move(id);
    definition.title = std::move(title);
    definition.valueType = schema.valueType;
    definition.schema = std::move(schema);
    return definition;
}

/// An instance held by the test, counting the writes that reach it.
struct SentenceFixture {
    RuleComponentInstance instance;
    int writes = 0;

    std::unique_ptr<RuleComponentInlineDescriptionView>
    view(QList<RuleComponentDescriptionSegment> segments, RuleComponentKind kind = RuleComponentKind::action,
         QWidget* parent = nullptr) {
        RuleComponentInlineDescriptionView::Inputs inputs;
        inputs.instance = {[this] { return instance; },
                           [this](const RuleComponentInstance& next) {
                               ++writes;
                               instance = next;
                           }};
        inputs.presentation.kind = kind;
        inputs.presentation.segments = std::move(segments);
        for (const auto& segment : inputs.presentation.segments) {
            if (const auto* parameter = segment.asParameter()) {
                inputs.presentation.parameters.append(*parameter);
            }
        }
        auto view = std::make_unique<RuleComponentInlineDescriptionView>(std::move(inputs), parent);
        view->resize(400, 100);
        view->show();
        return view;
    }
};

const RuleParameterDefinition& countParameter() {
    static const RuleParameterDefinition parameter =
        parameterWith("count", "Count",
                      RuleValueSchema({.valueType = RuleValueType::number,
                                       .display = RuleValueDisplay::compactNumberField}));
    return parameter;
}

TEST(InlineDescriptionView, WithoutEditablePartsShowsPlainText) {
    SentenceFixture fixture;
    auto empty = fixture.view({});
    EXPECT_TRUE(empty->showsPlainText());
    EXPECT_EQ(empty->plainText(), "");

    auto words = fixture.view({RuleComponentDescriptionSegment::text(" Lock   the"),
                               RuleComponentDescriptionSegment::text("screen ")});
    EXPECT_TRUE(words->showsPlainText());
    EXPECT_EQ(words->plainText(), "Lock the screen");
}

TEST(InlineDescriptionView, NumberFieldFollowsOutsideChangesWithoutWriting) {
    SentenceFixture fixture;
    fixture.instance.configuration.values["count"] = RuleComponentValue::integer(12);
    auto view = fixture.view({RuleComponentDescriptionSegment::text("Repeat"),
                              RuleComponentDescriptionSegment::parameter(countParameter())});
    ASSERT_EQ(view->partSlots().size(), 2);
    auto* field = qobject_cast<RuleInlineValueTextField*>(view->partSlots()[1].widget);
    ASSERT_NE(field, nullptr);
    auto* content = field->field()->content();
    EXPECT_EQ(field->text(), "12");

    // Focusing and leaving without typing.
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Return);
    content->clearFocus();
    test::runQueuedCalls();
    EXPECT_EQ(fixture.writes, 0);

    // An undo elsewhere brings back another integer.
    fixture.instance.configuration.values["count"] = RuleComponentValue::integer(13);
    view->rebuild();
    EXPECT_EQ(field->text(), "13");
    EXPECT_EQ(fixture.writes, 0);
    EXPECT_EQ(fixture.instance.configuration.values.at("count"), RuleComponentValue::integer(13));
    // The idle field shows the new text from its start, the caret where leaving put it.
    EXPECT_EQ(content->textCursor().position(), 0);

    // Typing writes, and the rebuilt sentence keeps the same field.
    content->moveCursor(QTextCursor::End);
    QTest::keyClick(content, Qt::Key_4);
    test::runQueuedCalls();
    EXPECT_EQ(fixture.instance.configuration.values.at("count"), RuleComponentValue::number(134));
    EXPECT_EQ(view->partSlots()[1].widget, field);
    EXPECT_EQ(view->createdControlCount(), 2);
}

TEST(InlineDescriptionView, LabelsAndPunctuationStayWithTheirControls) {
    SentenceFixture fixture;
    auto view = fixture.view({RuleComponentDescriptionSegment::text("Send a long sentence of words to:"),
                              RuleComponentDescriptionSegment::parameter(countParameter()),
                              RuleComponentDescriptionSegment::text(", then stop")});
    for (int width : {60, 120, 400}) {
        view->resize(width, 300);
        test::runQueuedCalls();
        const auto& controls = view->partSlots();
        int control = -1;
        for (int index = 0; index < controls.size(); ++index) {
            if (controls[index].part.kind != RuleComponentInlineEditorPart::Kind::text) {
                control = index;
            }
        }
        ASSERT_GT(control, 0);
        const int row = controls[control].widget->geometry().center().y();
        EXPECT_EQ(controls[control - 1].widget->geometry().center().y(), row) << width;
        EXPECT_EQ(controls[control + 1].widget->geometry().center().y(), row) << width;
    }
}

TEST(InlineDescriptionView, EachControlReadsAContextNamingItsParameter) {
    SentenceFixture fixture;
    const auto app = parameterWith("application", "Application", RuleValueSchema::application());
    ComponentEditorAnalyticsContext outer;
    outer.componentKey = RuleComponentKey("trigger.application.launched");
    QWidget editor;
    UiEnvironment::set(editor, UiEnvironment::of(&editor).with<ComponentEditorAnalyticsContextKey>(outer));
    auto view = fixture.view({RuleComponentDescriptionSegment::text("When"),
                              RuleComponentDescriptionSegment::parameter(app),
                              RuleComponentDescriptionSegment::parameter(countParameter())},
                             RuleComponentKind::trigger, &editor);

    const auto& controls = view->partSlots();
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(UiEnvironment::of(controls[0].widget).value<ComponentEditorAnalyticsContextKey>(), outer);
    const auto appContext = UiEnvironment::of(controls[1].widget).value<ComponentEditorAnalyticsContextKey>();
    ASSERT_TRUE(appContext);
    EXPECT_EQ(appContext->parameterID, "application");
    EXPECT_EQ(appContext->controlType, analyticsControlType(RuleValueDisplay::appPicker));
    const auto countContext =
        UiEnvironment::of(controls[2].widget).value<ComponentEditorAnalyticsContextKey>();
    ASSERT_TRUE(countContext);
    EXPECT_EQ(countContext->parameterID, "count");

    // The application picker is not built yet: an inert chip titled with the parameter.
    auto* chip = qobject_cast<RuleInlineInertChip*>(controls[1].widget);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->title(), "Application");

    // A later change of the editor's context reaches every control.
    outer.componentTitle = "Launched";
    UiEnvironment::set(editor, UiEnvironment::of(&editor).with<ComponentEditorAnalyticsContextKey>(outer));
    EXPECT_EQ(
        UiEnvironment::of(controls[2].widget).value<ComponentEditorAnalyticsContextKey>()->componentTitle,
        "Launched");
    view.reset();
}

} // namespace
} // namespace mivo
