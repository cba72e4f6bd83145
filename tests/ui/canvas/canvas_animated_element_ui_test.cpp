#include "canvas_test_support.h"
#include "ui/canvas/rule_flow_animated_element.h"
#include "widgets/environment/rule_flow_animation.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace mivo::test {
namespace {

using Element = RuleFlowAnimatedElement;

QGraphicsRectItem* card() { return new QGraphicsRectItem(0, 0, 260, 80); }

void finish(QVariantAnimation* animation) {
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), 300);
    EXPECT_EQ(animation->easingCurve(), ruleFlowEaseOut());
    animation->setCurrentTime(animation->duration());
}

TEST(CanvasAnimatedElement, SlotsAppearAsTheyAsk) {
    struct Case {
        bool animatesAppearance;
        bool animatesLayoutOnAppear;
        qreal opacity;    // before the next turn
        qreal scale;      // before the next turn
        QSizeF outerSize; // before the next turn
    };
    const std::vector<Case> cases{
        {false, false, 1, 1, QSizeF(280, 80)},
        {true, false, 0, 0.9, QSizeF(280, 80)},
        {true, true, 0, 0.9, QSizeF(0, 0)},
    };
    for (const Case& c : cases) {
        QGraphicsScene scene;
        auto* element =
            new Element(Element::itemSlot(QStringLiteral("sig"), std::nullopt, nullptr, 260, 80, 20, true,
                                          c.animatesAppearance, c.animatesLayoutOnAppear, 0.9),
                        card());
        scene.addItem(element);
        EXPECT_EQ(element->content()->opacity(), c.opacity);
        EXPECT_DOUBLE_EQ(element->content()->scale(), c.scale);
        EXPECT_EQ(element->outerSize(), c.outerSize);
        // Scaled about the card's centre.
        EXPECT_EQ(element->content()->transformOriginPoint(), QPointF(130, 40));
        EXPECT_FALSE(element->appearance());
        QCoreApplication::processEvents();
        if (!c.animatesAppearance) {
            EXPECT_FALSE(element->appearance());
            continue;
        }
        finish(element->appearance());
        EXPECT_EQ(element->progress(), 1);
        EXPECT_EQ(element->content()->opacity(), 1);
        EXPECT_EQ(element->content()->scale(), 1);
        EXPECT_EQ(element->outerSize(), QSizeF(280, 80));
    }
}

TEST(CanvasAnimatedElement, SizeChangesGlideAndOnlyFramedElementsClip) {
    Element slot(
        Element::itemSlot(QStringLiteral("sig"), std::nullopt, nullptr, 260, 80, 20, true, false, false, 1),
        card());
    EXPECT_TRUE(slot.flags() & QGraphicsItem::ItemClipsChildrenToShape);
    slot.setSize(260, 80, 60);
    EXPECT_EQ(slot.outerSize(), QSizeF(280, 80));
    ASSERT_TRUE(slot.resize());
    slot.resize()->setCurrentTime(150);
    EXPECT_GT(slot.outerSize().width(), 280);
    EXPECT_LT(slot.outerSize().width(), 320);
    finish(slot.resize());
    EXPECT_EQ(slot.outerSize(), QSizeF(320, 80));

    // Without a height: neither framed nor clipped, whatever it asks.
    Element::Configuration unframed =
        Element::itemSlot(QString(), std::nullopt, nullptr, 260, 0, 0, true, false, false, 1);
    unframed.height.reset();
    Element loose(unframed, card());
    EXPECT_FALSE(loose.flags() & QGraphicsItem::ItemClipsChildrenToShape);
    EXPECT_TRUE(loose.boundingRect().isEmpty());
    EXPECT_EQ(loose.content()->scale(), 1);
}

TEST(CanvasAnimatedElement, AnItemReappearingElsewhereTravelsFromItsOldPlace) {
    QGraphicsScene scene;
    RuleFlowMotionNamespace motion;
    auto* first = new Element(Element::itemSlot(QStringLiteral("a"), QStringLiteral("node-1"), &motion, 260,
                                                80, 0, false, false, false, 1),
                              card());
    scene.addItem(first);
    first->place({40, 0});
    EXPECT_FALSE(first->travel());
    EXPECT_EQ(first->pos(), QPointF(40, 0));
    delete first;

    auto* again = new Element(Element::itemSlot(QStringLiteral("a"), QStringLiteral("node-1"), &motion, 260,
                                                80, 0, false, false, false, 1),
                              card());
    scene.addItem(again);
    again->place({400, 120});
    EXPECT_EQ(again->pos(), QPointF(40, 0));
    finish(again->travel());
    EXPECT_EQ(again->pos(), QPointF(400, 120));

    // A connector without a namespace or without an id goes straight to its place.
    for (const auto& configuration : {Element::connector(QString(), QStringLiteral("node-1"), nullptr),
                                      Element::connector(QString(), std::nullopt, &motion)}) {
        auto* connector = new Element(configuration, card());
        scene.addItem(connector);
        connector->place({700, 0});
        EXPECT_FALSE(connector->travel());
        EXPECT_EQ(connector->pos(), QPointF(700, 0));
        EXPECT_TRUE(connector->boundingRect().isEmpty());
        EXPECT_EQ(connector->content()->opacity(), 1);
    }
}

} // namespace
} // namespace mivo::test
