#include "canvas_test_support.h"
#include "ui/canvas/rule_execution_inspection_hover_target.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTest>

namespace mivo::test {
namespace {

/// Stands for the card: takes the left button and counts what reaches it.
class PressRecorder final : public QGraphicsRectItem {
public:
    PressRecorder()
        : QGraphicsRectItem(0, 0, 260, 120) {
        setAcceptHoverEvents(true);
    }
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        ++presses;
        event->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { ++releases; }
};

/// A card at the scene's origin with a hover target over all of it; the frame is
/// (20, 20) – (120, 40) in the target's coordinates.
struct HoverTargetFixture : ::testing::Test {
    HoverTargetFixture() {
        pinTestFont();
        scene.setSceneRect(0, 0, 400, 300);
        scene.addItem(card);
        target = new RuleExecutionInspectionHoverTarget(card, card);
        target->setSize(QSizeF(260, 120));
        view.setScene(&scene);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(400, 300);
        view.show();
        QTest::mouseMove(view.viewport(), QPoint(300, 250));
        settle();
    }

    void configure(bool enabled, QList<QRectF> frames = {QRectF(20, 20, 100, 20)}) {
        target->update(
            enabled, std::move(frames), [this](bool hovering) { hovers.push_back(hovering); },
            [this] { ++clicks; });
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QPoint at(QPointF local) const { return view.mapFromScene(target->mapToScene(local)); }

    QGraphicsScene scene;
    QGraphicsView view;
    PressRecorder* card = new PressRecorder;
    RuleExecutionInspectionHoverTarget* target = nullptr;
    std::vector<bool> hovers;
    int clicks = 0;
};

TEST_F(HoverTargetFixture, DisabledReportsNothingAndDisablingEndsAHoverOnce) {
    configure(false);
    QTest::mouseMove(view.viewport(), at({30, 30}));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at({30, 30}));
    settle();
    EXPECT_TRUE(hovers.empty());
    EXPECT_EQ(clicks, 0);

    configure(true);
    EXPECT_EQ(hovers, std::vector<bool>{true});
    configure(false);
    configure(false);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(target->watchesPresses());
}

TEST_F(HoverTargetFixture, FramesMovingUnderARestingPointerHoverAfterTheUpdate) {
    configure(true, {QRectF(200, 80, 40, 20)});
    QTest::mouseMove(view.viewport(), at({30, 30}));
    settle();
    EXPECT_TRUE(hovers.empty());
    // The pointer rests; the frame comes to it.
    configure(true, {QRectF(20, 20, 100, 20)});
    EXPECT_EQ(hovers, std::vector<bool>{true});
    configure(true, {});
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

TEST_F(HoverTargetFixture, MinimumEdgesAreInsideAndMaximumEdgesOutside) {
    configure(true);
    struct Case {
        QPointF point;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{{{20, 20}, true},
                                           {{119.99, 39.99}, true},
                                           {{120, 30}, false},
                                           {{30, 40}, false},
                                           {{19.99, 30}, false}}) {
        EXPECT_EQ(target->contains(c.point), c.inside) << c.point.x() << "," << c.point.y();
    }
}

TEST_F(HoverTargetFixture, PressAndReleaseInsideClickOnceAfterTheReleaseAndTheCardGetsBoth) {
    configure(true);
    QTest::mouseMove(view.viewport(), at({30, 30}));
    settle();
    ASSERT_EQ(hovers, std::vector<bool>{true});
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at({30, 30}));
    EXPECT_TRUE(target->isTrackingClick());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at({32, 31}));
    EXPECT_EQ(clicks, 0) << "the click comes on the next turn";
    settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(hovers, std::vector<bool>{true});
    EXPECT_EQ(card->presses, 1);
    EXPECT_EQ(card->releases, 1);
}

TEST_F(HoverTargetFixture, LeavingWhilePressedEndsTheHoverWithoutAClick) {
    configure(true);
    QTest::mouseMove(view.viewport(), at({30, 30}));
    settle();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at({30, 30}));
    QTest::mouseMove(view.viewport(), at({200, 100}));
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(target->watchesPresses()) << "the release is still awaited";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at({200, 100}));
    settle();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(target->watchesPresses());
    EXPECT_EQ(card->presses, 1);
    EXPECT_EQ(card->releases, 1);
}

TEST_F(HoverTargetFixture, APressBeforeHoveringStartedIsNoClick) {
    configure(true);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at({200, 100}));
    QTest::mouseMove(view.viewport(), at({30, 30}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at({30, 30}));
    settle();
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace mivo::test
