#include "../../widgets/widget_screenshots.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/ui_test_support.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

TEST(RuleInlineControlChrome, ActiveLookWinsOverHover) {
    const AppPalette& palette = AppPalette::light();
    const auto active = RuleInlineControlChrome::make(palette, true, true);
    EXPECT_EQ(active.background, palette.inlineControl.activeBackground);
    EXPECT_EQ(active.border, palette.inlineControl.activeBorder);
    EXPECT_EQ(active.hoverOverlay.alpha(), 0);
    const auto hovered = RuleInlineControlChrome::make(palette, false, true);
    EXPECT_EQ(hovered.background, palette.inlineControl.background);
    EXPECT_EQ(hovered.hoverOverlay, palette.inlineControl.hoverOverlay);
    EXPECT_EQ(hovered.border, palette.inlineControl.hoverBorder);
    const auto rest = RuleInlineControlChrome::make(palette, false, false);
    EXPECT_EQ(rest.hoverOverlay.alpha(), 0);
    EXPECT_EQ(rest.border.alpha(), 0);
}

TEST(RuleInlineAccessoryLook, PressedAndHoveredBackgrounds) {
    const AppPalette& palette = AppPalette::dark();
    EXPECT_DOUBLE_EQ(RuleInlineAccessoryLook::make(palette, true, true).background.alphaF(),
                     withOpacity(palette.label(), 0.1).alphaF());
    EXPECT_DOUBLE_EQ(RuleInlineAccessoryLook::make(palette, true, false).background.alphaF(),
                     withOpacity(palette.label(), 0.07).alphaF());
    EXPECT_EQ(RuleInlineAccessoryLook::make(palette, true, false).foreground,
              withOpacity(palette.label(), 0.74));
    EXPECT_EQ(RuleInlineAccessoryLook::make(palette, false, false).foreground, palette.secondaryText);
}

/// A popover control as the date and time fields build it: a selectable button with a chevron
/// that toggles a popover.
struct PopoverControl {
    QWidget root;
    RuleInlineSelectableButton* button = nullptr;
    QLabel* text = nullptr;
    RuleInlineDropdownAccessory* chevron = nullptr;
    RuleNodeEditorPopoverModifier* popover = nullptr;

    PopoverControl() {
        // The window root's value, as the main window sets it before any control exists.
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        button = new RuleInlineSelectableButton([this] { popover->togglePresented(); }, true);
        text = new QLabel("09:30");
        chevron = new RuleInlineDropdownAccessory(false);
        button->contentLayout()->addWidget(text);
        button->contentLayout()->addWidget(chevron);
        layout->addWidget(button);
        popover = new RuleNodeEditorPopoverModifier(*button, Qt::TopEdge, new QLabel("Popover content"));
        QObject::connect(popover, &RuleNodeEditorPopoverModifier::presentedChanged, button,
                         [this](bool shown) {
                             button->setActive(shown);
                             chevron->setExpanded(shown);
                         });
        root.resize(200, 40);
        root.show();
        runQueuedCalls();
    }
};

TEST(RuleInlineSelectableButton, ChevronClickTogglesThePopoverLikeTheText) {
    PopoverControl control;
    EXPECT_EQ(control.chevron->x() + control.chevron->width(), control.button->width());
    QTest::mouseClick(control.chevron, Qt::LeftButton);
    EXPECT_TRUE(control.popover->isPresented());
    EXPECT_TRUE(control.button->isActive());
    EXPECT_EQ(control.chevron->systemName(), "chevron.up");
    saveWidgetScreenshot(control.root, "inline_shell_open_light");
    saveWidgetScreenshot(*control.popover, "inline_popover_light");
    control.popover->setPresented(false);
    QTest::mouseClick(control.text, Qt::LeftButton);
    EXPECT_TRUE(control.popover->isPresented());
    control.popover->setPresented(false);
    EXPECT_FALSE(control.button->isActive());
    EXPECT_EQ(control.chevron->systemName(), "chevron.down");
}

TEST(RuleNodeEditorPopover, ClosesOnADismissalGenerationChangeAfterItWasMade) {
    PopoverControl earlier;
    earlier.popover->setPresented(true);
    UiEnvironment::set(earlier.root,
                       UiEnvironment::of(&earlier.root).with<RuleNodeEditorDismissalGenerationKey>(1));
    EXPECT_FALSE(earlier.popover->isPresented());
    EXPECT_FALSE(earlier.button->isActive());

    // Made after the change: keeps the new generation and stays open.
    auto* later = new RuleNodeEditorPopoverModifier(*earlier.button, Qt::TopEdge, new QLabel("Later"));
    later->setPresented(true);
    UiEnvironment::set(earlier.root, UiEnvironment::of(&earlier.root)
                                         .with<RuleNodeEditorDismissalGenerationKey>(1)
                                         .withInstantTooltipPresentationEnabled(false));
    EXPECT_TRUE(later->isPresented());
    later->setPresented(false);
}

TEST(RuleInlineMenuButton, TrailingRegionLightsTheChevron) {
    QWidget root;
    auto* layout = new QHBoxLayout(&root);
    auto* shell = new RuleInlineControlShell(true);
    shell->contentLayout()->addWidget(new QLabel("Some long title"));
    auto* chevron = new RuleInlineDropdownAccessory(false);
    shell->contentLayout()->addWidget(chevron);
    NativeMenuButton* button =
        makeRuleInlineMenuButton({}, NativeMenuPresentationAnchor::controlLeading, shell);
    layout->addWidget(button);
    root.show();
    runQueuedCalls();
    QWidget* overlay = button->childAt(button->width() - 5, 10);
    ASSERT_NE(overlay, nullptr);
    const auto moveTo = [&](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, overlay->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(overlay, &move);
    };
    moveTo(QPoint(button->width() - 5, 10));
    EXPECT_TRUE(chevron->showsHoverLook());
    moveTo(QPoint(button->width() - 30, 10));
    EXPECT_FALSE(chevron->showsHoverLook());
    moveTo(QPoint(button->width() - 21, 10));
    EXPECT_TRUE(chevron->showsHoverLook());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overlay, &leave);
    EXPECT_FALSE(chevron->showsHoverLook());
}

} // namespace
} // namespace mivo::test
