#include "canvas_view_fixture.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace mivo::test {
namespace {

/// A chain of cards taller than the view, every card with a strong shadow (16 points wide, 4
/// down: it reaches 4 above the card and 12 below), drawn on a plain scene background.
struct ExposureFixture : CanvasViewFixture {
    ExposureFixture() {
        scene.setBackgroundBrush(QColor(0xE0, 0xE8, 0xF0));
        AppPalette palette = appPaletteOf(&view);
        palette.flowNode.defaultShadow = AppShadowStyle{QColor(0, 0, 0, 200), 16, 4};
        palette.flowNode.hoverShadow = palette.flowNode.defaultShadow;
        UiEnvironment::set(view, UiEnvironment::of(&view).withPalette(palette));
        show(canvasChain(14));
        // Room to scroll the last card to the viewport's top.
        scene.setSceneRect(0, 0, 4000, 6000);
        last = lastCard();
    }

    QUuid lastCard() const {
        const RuleNode* node = &rule.ruleData;
        while (!node->children.empty()) {
            node = &node->children.front();
        }
        return node->id;
    }

    /// Scrolls the view so that scene point `y` is at the viewport's top.
    void scrollTo(qreal y) {
        view.verticalScrollBar()->setValue(int(y));
        settle();
    }

    /// The viewport as the view paints it (only what its exposure reaches).
    QImage painted() {
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    /// The same area drawn by the scene with every item, as the reference.
    QImage everything() {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(view.renderHints());
        scene.render(&painter, QRectF(image.rect()), view.mapToScene(view.viewport()->rect()).boundingRect());
        return image;
    }

    /// The number of pixels that differ from the reference by more than rounding (a stroke's
    /// edge may land one level apart).
    int missingPixels() {
        const QImage shown = painted();
        const QImage reference = everything();
        const auto apart = [](QRgb a, QRgb b) {
            return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 4;
        };
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                differing += apart(shown.pixel(x, y), reference.pixel(x, y)) ? 1 : 0;
            }
        }
        return differing;
    }

    QRectF sceneFrame(const QUuid& id) const { return canvas->nodeFrames().value(id); }

    QUuid last;
};

TEST_F(ExposureFixture, ACardScrolledIntoViewPaintsAndTakesThePointer) {
    const QRectF frame = sceneFrame(last);
    ASSERT_GT(frame.top(), view.viewport()->height()) << "the last card starts out of view";
    painted();

    scrollTo(frame.center().y() - 300);
    EXPECT_EQ(missingPixels(), 0);
    const QPoint inside = view.mapFromScene(frame.topLeft() + QPointF(6, frame.height() / 2));
    EXPECT_NE(painted().pixelColor(inside), scene.backgroundBrush().color());

    QTest::mouseMove(view.viewport(), inside);
    settle();
    EXPECT_TRUE(canvas->card(last)->isHovering());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(selected, QList<QUuid>{last});
}

TEST_F(ExposureFixture, AShadowAloneInViewIsPainted) {
    const QRectF frame = sceneFrame(last);
    // Only the shadow below the card, then only the shadow above it.
    scrollTo(frame.bottom() + 4);
    EXPECT_EQ(missingPixels(), 0);
    EXPECT_NE(painted().pixelColor(view.mapFromScene(QPointF(frame.left() + 30, frame.bottom() + 5))),
              scene.backgroundBrush().color());
    scrollTo(frame.top() - 1 - view.viewport()->height());
    EXPECT_EQ(missingPixels(), 0);
    EXPECT_NE(painted().pixelColor(view.mapFromScene(QPointF(frame.left() + 30, frame.top() - 2))),
              scene.backgroundBrush().color());
}

} // namespace
} // namespace mivo::test
