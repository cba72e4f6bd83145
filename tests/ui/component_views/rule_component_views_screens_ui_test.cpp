#include "component_views_fixture.h"
#include "model/catalog/trigger_keys.h"
#include "model/presentation/wait_until_configuration.h"
#include "support/task_helpers.h"
#include "ui/component_views/rule_component_editor_roots.h"
#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/component_views/rule_script_trigger_snippet.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/widget_screenshots.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Part = RuleComponentDescriptionPart;
using test::ComponentViewsFixture;
using test::HeldInstance;
using test::instanceOf;

const QUuid kRule(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));

class ComponentViewsTest : public ::testing::Test {
protected:
    ComponentViewsFixture fixture;

    QString clipboardText() { return test::runTask(fixture.clipboard.readText()).text; }

    std::unique_ptr<RuleComponentInstanceEditorView> editor(HeldInstance& held, RuleNodeKind kind,
                                                            std::optional<QUuid> ruleID = kRule) {
        RuleComponentInstanceEditorInputs inputs =
            RuleComponentInstanceEditorRootView::constantInputs(kind, {}, held.instance);
        inputs.instance = held.binding();
        inputs.ruleID = ruleID;
        auto view = std::make_unique<RuleComponentInstanceEditorView>(fixture.services, std::move(inputs));
        view->resize(460, 220);
        view->show();
        test::runQueuedCalls();
        return view;
    }

    void screenshot(QWidget& widget, const QString& name) {
        for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
            UiEnvironment::set(widget, UiEnvironment::defaults().withPalette(theme == AppTheme::Dark
                                                                                 ? AppPalette::dark()
                                                                                 : AppPalette::light()));
            widget.setAutoFillBackground(true);
            QPalette colors = widget.palette();
            colors.setColor(QPalette::Window, appPaletteOf(&widget).editorBackground);
            widget.setPalette(colors);
            test::runQueuedCalls();
            test::saveWidgetScreenshot(widget, name + (theme == AppTheme::Dark ? "_dark" : "_light"));
        }
    }
};

/// The vertical distance from the bottom of the card's description to the top of `below`.
int gapUnderDescription(const RuleComponentInstanceItemView& card, const QWidget& below) {
    const QWidget* description = card.description();
    return below.mapTo(&card, QPoint(0, 0)).y() -
           description->mapTo(&card, QPoint(0, description->height())).y();
}

TEST_F(ComponentViewsTest, ScriptTriggerCardShowsTheSnippetAndCopiesIt) {
    HeldInstance held{instanceOf(TriggerKeys::scriptShell)};
    auto view = editor(held, RuleNodeKind::trigger);
    ASSERT_NE(view->card(), nullptr);
    auto* button = qobject_cast<RuleScriptTriggerCopyButton*>(view->card()->titleAccessory());
    ASSERT_NE(button, nullptr);
    auto* box = view->card()->footer()->findChild<RuleScriptTriggerSnippetView*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->shownText(),
              "'/opt/mivo/bin/mivo' trigger --kind shell \"3f2504e0-4f89-11d3-9a0c-0305e82c3301\"");
    EXPECT_EQ(button->button()->state().configuration().help, "Copy Command");
    // The box rises 2 points into the card's 10-point inset under the sentence.
    EXPECT_EQ(gapUnderDescription(*view->card(), *box), 10 - 2);
    // The separator is its first point row; the code box follows 8 points below it.
    EXPECT_EQ(box->codeLabel()->parentWidget()->y(), 1 + 8);

    button->copySnippet();
    test::runQueuedCalls();
    EXPECT_EQ(clipboardText(), box->shownText());
    // While the check mark shows the button is disabled; it comes back after 1.4 s.
    EXPECT_TRUE(button->didCopy());
    EXPECT_EQ(button->button()->state().configuration().systemName, "checkmark");
    EXPECT_FALSE(button->button()->state().configuration().isEnabled);
    fixture.clipboard.copy("other");
    button->copySnippet();
    EXPECT_EQ(clipboardText(), "other");
    fixture.clock.advance(std::chrono::milliseconds(1399));
    EXPECT_TRUE(button->didCopy());
    fixture.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(button->didCopy());
    EXPECT_TRUE(button->button()->state().configuration().isEnabled);
    EXPECT_EQ(button->button()->state().configuration().systemName, "doc.on.doc");

    screenshot(*view, "script_trigger_card");
}

TEST_F(ComponentViewsTest, ANarrowScriptTriggerCardWrapsTheWholeCommandIntoItsBox) {
    HeldInstance held{instanceOf(TriggerKeys::scriptShell)};
    auto view = editor(held, RuleNodeKind::trigger);
    // Hosted as a drawer hosts its rows: in a scrolling column as wide as the drawer.
    QScrollArea drawer;
    drawer.setWidgetResizable(true);
    drawer.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* rows = new QVBoxLayout(column);
    rows->addWidget(view.release());
    rows->addStretch(1);
    drawer.setWidget(column);
    drawer.show();
    for (const int width : {460, 240, 300, 460}) {
        drawer.resize(width, 500);
        test::runQueuedCalls();
        auto* box = column->findChild<RuleScriptTriggerSnippetView*>();
        ASSERT_NE(box, nullptr);
        const QLabel* code = box->codeLabel();
        // The code takes the box's whole width, and is exactly as tall as its lines at that width.
        EXPECT_EQ(code->width(), code->parentWidget()->contentsRect().width() - 16) << width;
        EXPECT_EQ(code->height(), code->heightForWidth(code->width())) << width;
        EXPECT_GT(code->heightForWidth(code->width()), QFontMetrics(code->font()).height()) << width;
    }
}

TEST_F(ComponentViewsTest, OtherTriggersHaveNeitherBoxNorButton) {
    HeldInstance held{instanceOf(TriggerKeys::systemWake)};
    auto view = editor(held, RuleNodeKind::trigger);
    ASSERT_NE(view->card(), nullptr);
    EXPECT_EQ(view->card()->titleAccessory(), nullptr);
    EXPECT_EQ(view->findChild<RuleScriptTriggerSnippetView*>(), nullptr);
    // Without a box the footer keeps the full inset.
    if (QWidget* footer = view->card()->footer()) {
        EXPECT_EQ(gapUnderDescription(*view->card(), *footer), 10);
    }
}

TEST_F(ComponentViewsTest, WaitUntilAndUnavailableScreenshots) {
    HeldInstance wait{
        instanceOf("action.control.wait-until", {{"timeoutDuration", RuleComponentValue::number(30)},
                                                 {"timeoutUnit", RuleComponentValue::string("seconds")}})};
    auto waitView = editor(wait, RuleNodeKind::action);
    EXPECT_EQ(waitView->route(), RuleInstanceEditorRoute::waitUntilEditor);
    screenshot(*waitView, "wait_until_editor");

    HeldInstance unknown{instanceOf("action.no.such")};
    auto unknownView = editor(unknown, RuleNodeKind::action);
    unknownView->resize(460, 70);
    screenshot(*unknownView, "unavailable_component");
}

TEST_F(ComponentViewsTest, SpecialEditorsWithTheirValueEditorsScreenshots) {
    using Value = RuleComponentValue;
    HeldInstance text{instanceOf(
        "action.feedback.show-text-or-image",
        {{"content",
          Value::dictionary({{"type", Value::string("text")},
                             {"payload", Value::array({Value::dictionary(
                                             {{"source", Value::string("custom-text")},
                                              {"text", Value::string("Backup finished")}})})}})}})};
    auto textView = editor(text, RuleNodeKind::action);
    EXPECT_EQ(textView->route(), RuleInstanceEditorRoute::showContentEditor);
    screenshot(*textView, "show_content_text_editor");

    HeldInstance image{instanceOf(
        "action.variable.set-custom",
        {{"name", Value::string("Latest shot")},
         {"type", Value::string("image")},
         {"value",
          Value::dictionary(
              {{"payload", Value::dictionary({{"source", Value::string("folder")},
                                              {"folderPath", Value::string("/home/ada/Pictures")}})}})}})};
    auto imageView = editor(image, RuleNodeKind::action);
    EXPECT_EQ(imageView->route(), RuleInstanceEditorRoute::setCustomVariableEditor);
    screenshot(*imageView, "set_custom_variable_image_editor");
}

// Previews.

RuleComponentPreviewPresentation configured(QList<Part> parts,
                                            std::optional<QString> leading = std::nullopt) {
    return {RuleComponentConfiguredPreviewPresentation{std::move(parts), true, std::move(leading)}};
}

TEST(ComponentPreviews, ZoomIsNeverBelowAThousandth) {
    for (const qreal zoom : {0.0, -2.0, 0.0005}) {
        RuleComponentPreviewLayout layout({}, configured({Part::text("Open"), Part::tag("Editor", true)}),
                                          zoom);
        EXPECT_EQ(layout.zoom(), 0.001);
        // Fonts and paddings shrink with it but stay positive; the flow rounds placements to
        // whole points.
        EXPECT_GT(layout.textFont().pointSizeF(), 0);
        EXPECT_GT(layout.tagFont().pointSizeF(), 0);
        layout.layout(300);
        for (const auto& item : layout.items()) {
            EXPECT_GE(item.rect.width(), 0);
            EXPECT_GE(item.rect.height(), 0);
        }
    }
    EXPECT_EQ(RuleComponentPreviewLayout({}, configured({}), 1.5).zoom(), 1.5);
}

TEST(ComponentPreviews, TagHintsAndColours) {
    const AppPalette palette = AppPalette::light();
    RuleFlowPreviewTag both{"Title", true, true, QString("gone"), QString("sometimes"), std::nullopt};
    ASSERT_EQ(both.hints().size(), 1);
    EXPECT_EQ(both.hints().first().first, RuleVariableHintKind::unavailable);
    EXPECT_EQ(both.foreground(palette), withOpacity(palette.secondaryText, 0.7));

    RuleFlowPreviewTag info{"Title", false, false, std::nullopt, std::nullopt, QString("unit")};
    ASSERT_EQ(info.hints().size(), 1);
    EXPECT_EQ(info.hints().first().first, RuleVariableHintKind::info);
    EXPECT_EQ(info.foreground(palette), palette.inlineControl.inactiveForeground);

    RuleFlowPreviewTag active{"Title", true, false, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(active.foreground(palette), palette.activeForeground);

    // A parameter tag is configured by the instance's value; without one it shows its title.
    RuleParameterDefinition parameter;
    parameter.id = "name";
    parameter.title = "Name";
    parameter.valueType = RuleValueType::string;
    parameter.schema = RuleValueSchema(RuleValueType::string);
    parameter.isRequired = true;
    RuleComponentPreviewLayout empty({}, configured({Part::parameterSlot(parameter)}), 1);
    EXPECT_EQ(empty.items().first().tag.title, "Name");
    EXPECT_FALSE(empty.items().first().tag.isConfigured);
    EXPECT_EQ(empty.items().first().tag.foreground(palette), palette.inlineControl.inactiveForeground);
}

TEST(ComponentPreviews, PunctuationAndColonsJoinTheirNeighbours) {
    RuleComponentPreviewLayout layout(
        {},
        configured({Part::text("Label:"), Part::tag("value", true), Part::text(","), Part::text("(next"),
                    Part::tag("other", true)}),
        1);
    const auto& items = layout.items();
    EXPECT_TRUE(items[0].flags.joinsNext);
    EXPECT_FALSE(items[1].flags.joinsPrevious);
    EXPECT_TRUE(items[2].flags.joinsPrevious);
    EXPECT_FALSE(items[3].flags.joinsPrevious);
    // Narrow enough that every group gets a row of its own: "Label:" stays with its value, ","
    // with the value before it.
    layout.layout(20);
    const auto row = [&](int i) {
        return qRound(items[i].rect.center().y());
    };
    EXPECT_EQ(row(0), row(1));
    EXPECT_EQ(row(1), row(2));
    EXPECT_GT(row(3), row(2));
    EXPECT_EQ(layout.underlineAnchors().size(), 5);
}

TEST_F(ComponentViewsTest, PreviewRootsAndScreenshotAtZoomOneAndAHalf) {
    const QList<Part> parts = {
        Part::text("Open"),
        Part::tag("Text Editor", true),
        Part::text("and wait for"),
        Part::variableTag("Clipboard Text", true, false, std::nullopt, QString("Only when copied")),
        Part::text(","),
        Part::unsupportedTag("Old Value", "No longer supported"),
        Part::tag("Unset", false)};
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    UiEnvironment::set(host, UiEnvironment::defaults().withRuleFlowZoomScale(1.5));
    column->addWidget(
        new RuleBlockPreviewRootView(fixture.services, {}, configured(parts, QString("Sometimes"))));
    column->addWidget(new RuleBlockPreviewRootView(
        fixture.services, {},
        {RuleComponentPreviewPresentation::Text{"This **Action** is unavailable", false, QString("Gone")}}));
    host.resize(380, 200);
    host.show();
    test::runQueuedCalls();
    auto* root = host.findChild<RuleBlockPreviewRootView*>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->preview()->previewLayout().zoom(), 1.5);
    // The leading hint and the tags' hints show as hint widgets.
    EXPECT_EQ(root->preview()->hintViews().size(), 3);
    screenshot(host, "previews_zoom_1_5");
}

} // namespace
} // namespace mivo
