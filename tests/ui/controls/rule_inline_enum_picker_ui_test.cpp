#include "../../widgets/widget_screenshots.h"
#include "ui/controls/analytics_fixture.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/environment/ui_environment.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>

namespace mivo::test {
namespace {

class InlinePickers : public AnalyticsFixture {
protected:
    InlinePickers() { UiEnvironment::set(root, UiEnvironment::defaults(&root)); }

    void giveContext(std::optional<ComponentEditorAnalyticsContext> context) {
        UiEnvironment::set(root, UiEnvironment::of(&root).with<ComponentEditorAnalyticsContextKey>(context));
    }

    QWidget root;
};

const QList<RuleValueMenuOption> kSounds{
    {"ping", "Ping"}, {"submarine", "Submarine Horn Blast"}, {"pop", "Pop"}};

TEST_F(InlinePickers, EnumCapsuleKeepsTheWidestOptionsWidth) {
    QString selection = "ping";
    RuleInlineEnumPicker picker({"Ping", kSounds, std::nullopt, true, std::nullopt},
                                {[&] { return selection; },
                                 [&](QString v) {
                                     selection = v;
                                 }},
                                &root);
    const QFontMetricsF metrics(ruleInlineControlFont());
    const qreal widest = std::ceil(metrics.horizontalAdvance("Submarine Horn Blast"));
    EXPECT_EQ(ruleInlineEnumLabelWidth(picker.configuration(), ruleInlineControlFont()), widest);
    const int widthWithPing = picker.sizeHint().width();
    picker.setConfiguration({"Pop", kSounds, std::nullopt, true, std::nullopt});
    EXPECT_EQ(picker.sizeHint().width(), widthWithPing);

    RuleInlineEnumPickerConfiguration exact{
        "%", {{"percent", "%"}, {"points", "points"}}, std::nullopt, true, std::nullopt};
    exact.sizesControlToWidestOption = false;
    EXPECT_EQ(ruleInlineEnumLabelWidth(exact, ruleInlineControlFont()),
              std::ceil(metrics.horizontalAdvance("%")));
    EXPECT_EQ(
        ruleInlineEnumLabelWidth({"Choose", {}, std::nullopt, true, std::nullopt}, ruleInlineControlFont()),
        std::ceil(metrics.horizontalAdvance("Choose")));
    EXPECT_EQ(ruleInlineWidestOptionTitle("T", {{"a", "Same"}, {"b", "Same"}}, ruleInlineControlFont()),
              "Same");
}

TEST_F(InlinePickers, EnumMenuChecksTheSelectionAndPlacesTheDivider) {
    QString selection = "submarine";
    RuleInlineEnumPickerConfiguration configuration{"Submarine Horn Blast", kSounds, std::nullopt, true,
                                                    std::nullopt};
    configuration.dividerAfterOptionID = "pop";
    RuleInlineEnumPicker picker(configuration,
                                {[&] { return selection; },
                                 [&](QString v) {
                                     selection = v;
                                 }},
                                &root);
    const auto items = picker.menuItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].systemImage, std::nullopt);
    EXPECT_EQ(items[1].systemImage, "checkmark");
    EXPECT_EQ(items[3].role, FloatingContextMenuItem::Role::separator);
    configuration.dividerAfterOptionID = "nothing";
    picker.setConfiguration(configuration);
    EXPECT_EQ(picker.menuItems().size(), 3);
}

TEST_F(InlinePickers, EnumTitleColourFollowsABlankSelection) {
    QString selection = "   ";
    RuleInlineEnumPicker picker({"Sound", kSounds, std::nullopt, true, std::nullopt},
                                {[&] { return selection; },
                                 [&](QString v) {
                                     selection = v;
                                 }},
                                &root);
    const AppPalette palette = appPaletteOf(&root);
    EXPECT_EQ(picker.titleColor(), palette.inlineControl.inactiveForeground);
    selection = "unknown";
    EXPECT_EQ(picker.titleColor(), palette.activeForeground);
}

TEST_F(InlinePickers, EnumChoiceWritesOnceAndSendsASelectChange) {
    QString selection = "ping";
    int writes = 0;
    giveContext(editorContext());
    RuleInlineEnumPicker picker({"Ping", kSounds, std::nullopt, true, std::nullopt},
                                {[&] { return selection; },
                                 [&](QString v) {
                                     selection = v, ++writes;
                                 }},
                                &root);
    picker.menuItems()[0].action();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(tracked().isEmpty());

    picker.menuItems()[2].action();
    EXPECT_EQ(selection, "pop");
    const auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].second.value("control_type"), text("menu"));
    EXPECT_EQ(events[0].second.value("change_type"), text("select"));

    giveContext(editorContext().forParameter("sound", RuleValueDisplay::compactMenu));
    picker.choose("ping");
    EXPECT_EQ(tracked().size(), 4);
    giveContext(std::nullopt);
    picker.choose("submarine");
    EXPECT_EQ(selection, "submarine");
    EXPECT_EQ(tracked().size(), 4);
}

TEST_F(InlinePickers, ToggleFlipsAndSendsOneCheckboxPairPerClick) {
    bool on = false;
    giveContext(editorContext().forParameter("loud", RuleValueDisplay::textField));
    auto* toggle = new RuleInlineBooleanToggle("Play loudly and for a very long time",
                                               {[&] { return on; },
                                                [&](bool v) {
                                                    on = v;
                                                }},
                                               &root);
    root.resize(400, 40);
    root.show();
    runQueuedCalls();
    saveWidgetScreenshot(root, "inline_toggle_off_light");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(on);
    EXPECT_EQ(toggle->symbol()->systemName(), "checkmark.square.fill");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(on);
    const auto events = tracked();
    ASSERT_EQ(events.size(), 4);
    for (const auto& event : events) {
        EXPECT_EQ(event.second.value("control_type"), text("checkbox"));
        EXPECT_EQ(event.second.value("change_type"), text("toggle"));
    }
    EXPECT_EQ(toggle->titleLabel()->color(), appPaletteOf(&root).activeForeground);
    EXPECT_EQ(toggle->height(), 21);
}

TEST_F(InlinePickers, Screenshots) {
    for (const bool dark : {false, true}) {
        UiEnvironment::set(
            root, UiEnvironment::of(&root).withPalette(dark ? AppPalette::dark() : AppPalette::light()));
        QString selection = "ping";
        bool on = true;
        QWidget row(&root);
        auto* layout = new QHBoxLayout(&row);
        layout->addWidget(new RuleInlineEnumPicker({"Ping", kSounds, std::nullopt, true, std::nullopt},
                                                   {[&] { return selection; },
                                                    [&](QString v) {
                                                        selection = v;
                                                    }}));
        layout->addWidget(new RuleInlineBooleanToggle("Loudly", {[&] { return on; },
                                                                 [&](bool v) {
                                                                     on = v;
                                                                 }}));
        row.adjustSize();
        row.show();
        runQueuedCalls();
        saveWidgetScreenshot(row, dark ? "inline_enum_toggle_dark" : "inline_enum_toggle_light");
    }
}

} // namespace
} // namespace mivo::test
