#include "platform/sim/simulated_clock.h"
#include "themed_window.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/controls/floating_overlay_secondary_button.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::ThemedWindow;

TEST(AutomationIconButtonUiTest, DisabledButtonIgnoresPointerAndClicks) {
    ThemedWindow window;
    int runs = 0;
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = "trash";
    configuration.action = [&] {
        ++runs;
    };
    configuration.isEnabled = false;
    auto* button = new AutomationIconButton(configuration, window.root.get());
    window.root->resize(100, 100);
    window.root->show();
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), QPointF(12, 12));
    QApplication::sendEvent(button, &enter);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(button->state().isHovering());
    EXPECT_EQ(runs, 0);

    configuration.isEnabled = true;
    button->setConfiguration(configuration);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(runs, 1);
}

TEST(AutomationIconButtonUiTest, ActiveButtonAtRestIsAFullCircleOfTheAccent) {
    ThemedWindow window(QStringLiteral("dark"));
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = "no.such.symbol";
    configuration.isActive = true;
    auto* button = new AutomationIconButton(configuration, window.root.get());
    window.root->show();
    const QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(12, 12), appPaletteOf(button).activeForeground);
    EXPECT_EQ(image.pixelColor(12, 3), appPaletteOf(button).activeForeground);
}

TEST(AutomationIconButtonUiTest, HelpTextIsShownAsWrittenOrNotAtAll) {
    AutomationIconButtonConfiguration configuration;
    configuration.help = "<b>x</b>";
    AutomationIconButton withHelp(configuration);
    EXPECT_EQ(withHelp.toolTip(), Qt::convertFromPlainText("<b>x</b>"));
    EXPECT_TRUE(withHelp.toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));
    configuration.usesSystemHelp = false;
    AutomationIconButton withoutHelp(configuration);
    EXPECT_TRUE(withoutHelp.toolTip().isEmpty());
}

AutomationPrimaryButtonConfiguration primary(QString title) {
    AutomationPrimaryButtonConfiguration configuration;
    configuration.title = std::move(title);
    configuration.geometry.horizontalPadding = 14;
    configuration.geometry.verticalPadding = 6;
    configuration.fontSize = 13;
    return configuration;
}

TEST(AutomationButtonsUiTest, FixedHeightAndFullWidth) {
    ThemedWindow window;
    auto* layout = new QVBoxLayout(window.root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto fixed = primary("Run");
    fixed.geometry.height = 30;
    auto* tall = new AutomationPrimaryButton(fixed, window.root.get());
    auto spanning = primary("Run");
    spanning.geometry.fillsWidth = true;
    auto* wide = new AutomationPrimaryButton(spanning, window.root.get());
    layout->addWidget(tall, 0, Qt::AlignLeft);
    layout->addWidget(wide);
    window.root->resize(300, 200);
    window.root->show();
    QApplication::processEvents();
    EXPECT_EQ(tall->height(), 32);
    EXPECT_LT(tall->width(), 300);
    EXPECT_EQ(wide->width(), 300);
    const QRectF label = wide->labelRect();
    EXPECT_NEAR(label.center().x(), 150, 0.5);
}

TEST(AutomationButtonsUiTest, LongPrimaryTitleIsCutShortOnOneLine) {
    ThemedWindow window;
    auto* layout = new QHBoxLayout(window.root.get());
    auto* button = new AutomationPrimaryButton(
        primary("Run this rule now and every time the trigger fires again"), window.root.get());
    layout->addWidget(button);
    window.root->resize(160, 60);
    window.root->show();
    QApplication::processEvents();
    EXPECT_LE(button->width(), 160);
    EXPECT_TRUE(button->displayedTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(button->height(), button->sizeHint().height());
}

TEST(AutomationButtonsUiTest, EmptySecondaryTitleIsSymbolOnly) {
    AutomationSecondaryButtonConfiguration configuration;
    configuration.systemName = "trash";
    configuration.geometry.horizontalPadding = 6;
    configuration.geometry.verticalPadding = 6;
    configuration.iconSize = 14;
    AutomationSecondaryButton untitled(configuration);
    configuration.title = QString();
    AutomationSecondaryButton emptyTitle(configuration);
    EXPECT_EQ(untitled.sizeHint(), QSize(26, 26));
    EXPECT_EQ(emptyTitle.sizeHint(), untitled.sizeHint());
}

TEST(AutomationButtonsUiTest, PointSizeIsPixelHeight) {
    QWidget widget;
    ASSERT_EQ(widget.logicalDpiY(), 96);
    EXPECT_EQ(QFontInfo(systemFont(13)).pixelSize(), 13);
    AutomationPrimaryButton button(primary("Run"));
    EXPECT_EQ(QFontInfo(button.titleFont()).pixelSize(), 13);
}

TEST(OverlayButtonsUiTest, SecondaryButtonEasesItsHoverBothWays) {
    ThemedWindow window;
    int runs = 0;
    auto* button = new FloatingOverlaySecondaryButton(
        "Cancel", [&] { ++runs; }, window.root.get());
    window.root->show();
    EXPECT_EQ(button->height(), 24);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->hoverTransition().isRunning());
    EXPECT_EQ(button->hoverTransition().duration(), std::chrono::milliseconds(120));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(button->hoverTransition().isRunning());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runs, 1);
}

TEST(OverlayButtonsUiTest, FeedbackButtonOpensTheSupportLinkAfterItsCallback) {
    const QUrl support(QStringLiteral("mailto:support@example.test"));
    SimulatedClock clock;
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled);
        ThemedWindow window;
        QStringList calls;
        FeedbackIconButtonConfiguration configuration;
        configuration.tooltipText = "Send feedback";
        if (titled) {
            configuration.title = "Feedback";
            configuration.onClick = [&] {
                calls << "onClick";
            };
        }
        auto* button = new FeedbackIconButton(clock, configuration,
                                              {support,
                                               [&](const QUrl& url) {
                                                   calls << url.toString();
                                               }},
                                              window.root.get());
        button->resize(button->sizeHint());
        window.root->show();
        QWidget* target = button->iconButton() ? static_cast<QWidget*>(button->iconButton()) : button;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        const QStringList expected =
            titled ? QStringList{"onClick", support.toString()} : QStringList{support.toString()};
        EXPECT_EQ(calls, expected);
        // The round form never attaches the system tooltip.
        if (!titled) {
            EXPECT_TRUE(button->iconButton()->toolTip().isEmpty());
        }
    }
}

TEST(OverlayButtonsUiTest, FeedbackTooltipFollowsItsSwitch) {
    SimulatedClock clock;
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        ThemedWindow window;
        FeedbackIconButtonConfiguration configuration;
        configuration.tooltipText = "Send feedback";
        configuration.isTooltipEnabled = enabled;
        auto* button = new FeedbackIconButton(clock, configuration, {}, window.root.get());
        button->resize(button->sizeHint());
        window.root->show();
        QWidget* host = button->iconButton();
        QTest::mouseMove(host, QPoint(3, 3));
        QTest::mouseMove(host, QPoint(12, 12));
        EXPECT_EQ(button->tooltip()->controller().isTooltipVisible(), enabled);
        EXPECT_TRUE(host->toolTip().isEmpty());
    }
}

} // namespace
} // namespace mivo
