#include "platform/sim/simulated_clock.h"
#include "widgets/controls/instant_tooltip.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

TEST(InstantTooltipAnchorTest, AHiddenTooltipKeepsNoWindowAndShowsAgain) {
    SimulatedClock clock;
    QWidget window;
    window.setGeometry(100, 100, 320, 200);
    auto* control = new QWidget(&window);
    control->setGeometry(120, 80, 80, 30);
    InstantTooltipConfiguration configuration;
    configuration.content.text = QStringLiteral("Help");
    auto* anchor = new InstantTooltipAnchor(*control, clock, configuration);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto hover = [&] {
        QTest::mouseMove(control, QPoint(10, 10));
        QTest::mouseMove(control, QPoint(20, 15));
    };

    hover();
    ASSERT_TRUE(anchor->controller().isTooltipVisible());
    const QPointer<QWidget> shown = anchor->tooltipWindow();
    ASSERT_TRUE(shown && shown->isVisible());

    // Off the anchor the tooltip closes after its delay, and its window (with its backing store)
    // goes with it.
    QTest::mouseMove(&window, QPoint(5, 5));
    clock.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(anchor->controller().isTooltipVisible());
    EXPECT_EQ(anchor->tooltipWindow(), nullptr);
    EXPECT_EQ(anchor->textView(), nullptr);
    EXPECT_TRUE(shown.isNull());

    hover();
    ASSERT_TRUE(anchor->tooltipWindow());
    EXPECT_TRUE(anchor->tooltipWindow()->isVisible());
    ASSERT_TRUE(anchor->textView());
    EXPECT_EQ(anchor->textView()->content().text, QStringLiteral("Help"));
}

} // namespace
} // namespace mivo
