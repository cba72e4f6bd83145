#include "canvas_view_fixture.h"
#include "ui/canvas/rule_flow_block_preview_rows.h"
#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/controls/rule_variable_hints.h"
#include "widgets/theme/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <functional>

namespace mivo::test {
namespace {

using Part = RuleComponentDescriptionPart;
using ItemKind = RuleComponentPreviewLayout::Item::Kind;

/// Opaque, far-apart colours for the roles a row draws with, so a pixel tells which one drew it.
AppPalette probePalette() {
    AppPalette palette = AppPalette::light();
    palette.inlineControl.background = QColor(255, 255, 255);
    palette.activeForeground = QColor(255, 0, 0);
    palette.inlineControl.inactiveForeground = QColor(0, 0, 255);
    palette.secondaryText = QColor(0, 170, 0);
    palette.inspectionUnderline = QColor(255, 0, 255);
    return palette;
}

bool isRed(QColor c) { return c.alpha() > 200 && c.red() > 180 && c.green() < 100 && c.blue() < 100; }
bool isBlue(QColor c) { return c.alpha() > 200 && c.blue() > 180 && c.red() < 100 && c.green() < 100; }
bool isGreen(QColor c) { return c.alpha() > 200 && c.green() > 120 && c.red() < 100 && c.blue() < 100; }
bool isMagenta(QColor c) { return c.alpha() > 120 && c.red() > 150 && c.blue() > 150 && c.green() < 100; }

int countPixels(const QImage& image, const QRectF& area, const std::function<bool(QColor)>& test) {
    int count = 0;
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

/// One action card whose rows are component sentences: words and chips, some not configured.
struct SentenceRowsFixture : CanvasViewFixture {
    SentenceRowsFixture() {
        UiEnvironment::set(view, UiEnvironment::of(&view).withPalette(probePalette()));
        RuleNode action = canvasNode(RuleNodeKind::action);
        action.instances = {canvasInstance(), canvasInstance()};
        presentations.insert(
            action.instances[0].id,
            sentencePresentation({Part::text(QStringLiteral("Press")),
                                  Part::tag(QStringLiteral("HOME"), true), Part::text(QStringLiteral("then")),
                                  Part::tag(QStringLiteral("WORLD"), false)}));
        presentations.insert(
            action.instances[1].id,
            sentencePresentation(
                {Part::text(QStringLiteral("Show")),
                 Part::tag(QStringLiteral("a notification titled with a very long name indeed that cannot "
                                          "fit on one line of the card"),
                           true),
                 Part::text(QStringLiteral("and then wait")), Part::text(QStringLiteral("for the answer")),
                 Part::variableTag(QStringLiteral("Answer"), true, false, std::nullopt,
                                   QStringLiteral("Only after a reply"))}));
        RuleNode trigger = canvasNode(RuleNodeKind::trigger, {action});
        show(trigger);
        actionID = action.id;
    }

    RuleFlowBlockPreviewRows& rows() const { return *canvas->card(actionID)->previewRows(); }

    /// The rows drawn at twice their size (as at zoom 2), so thin strokes cover whole pixels.
    QImage render() const {
        QImage image((rows().boundingRect().size() * kScale).toSize() + QSize(1, 1),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(kScale, kScale);
        rows().paint(&painter, nullptr, nullptr);
        return image;
    }
    static QRectF scaled(const QRectF& rect) { return QRectF(rect.topLeft() * kScale, rect.size() * kScale); }
    static constexpr qreal kScale = 2;

    QUuid actionID;
};

TEST_F(SentenceRowsFixture, ChipsAndWordsFlowInsideTheRowAndTheLinesFollowThem) {
    const RuleNode& node = canvas->card(actionID)->node();
    const qreal textLeft = RuleFlowTextMetrics::previewRowInsets(false, 1) + 6 + 5;
    const qreal textRight = textLeft + RuleFlowTextMetrics::previewTextWidth(node, 1);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const RuleFlowPreviewRow& row = rows().rows()[std::size_t(index)];
        const RuleComponentPreviewLayout& layout = rows().previewLayout(index);
        ASSERT_FALSE(layout.isTextPresentation());
        EXPECT_EQ(row.textOrigin, QPointF(textLeft, row.frame.top()));

        // The anchors are the sentence's words and chips, where the row draws them.
        QList<QRectF> drawn;
        for (const auto& item : layout.items()) {
            if (item.kind != ItemKind::leadingHint) {
                drawn.append(item.rect.translated(row.textOrigin));
            }
        }
        EXPECT_EQ(row.anchors, drawn);
        EXPECT_EQ(row.lines, mergeRectsIntoLines(row.anchors));
        for (const QRectF& anchor : row.anchors) {
            EXPECT_GE(anchor.left(), textLeft);
            EXPECT_LE(anchor.right(), textRight + 0.5);
            EXPECT_LE(anchor.bottom(), row.frame.bottom() + 0.5) << "the measured row holds the sentence";
        }
        for (qsizetype i = 1; i < row.anchors.size(); ++i) {
            const QRectF& before = row.anchors[i - 1];
            const QRectF& after = row.anchors[i];
            EXPECT_FALSE(before.intersects(after));
            EXPECT_TRUE(after.left() > before.left() || after.top() >= before.bottom()) << "in reading order";
        }
        // The pointer counts over the same lines, and the marker centres on the first.
        const RuleExecutionInspectionHoverTarget* target = rows().hoverTarget(index);
        ASSERT_TRUE(target);
        QList<QRectF> hoverFrames;
        for (const QRectF& line : row.lines) {
            hoverFrames.append(line.translated(-row.frame.topLeft()));
        }
        EXPECT_EQ(target->hoverFrames(), hoverFrames);
        EXPECT_GE(row.firstLineCenter, row.lines.first().top());
        EXPECT_LE(row.firstLineCenter, row.lines.first().bottom());
    }

    const RuleFlowPreviewRow& shortRow = rows().rows()[0];
    ASSERT_EQ(shortRow.lines.size(), 1);
    EXPECT_EQ(shortRow.lines[0].left(), textLeft);
    EXPECT_EQ(shortRow.lines[0].right(), shortRow.anchors.last().right());

    // The long chip wraps inside itself onto two lines, and the sentence runs over several.
    const RuleFlowPreviewRow& longRow = rows().rows()[1];
    EXPECT_GE(longRow.lines.size(), 3);
    const auto& longChip = rows().previewLayout(1).items()[1];
    ASSERT_EQ(longChip.kind, ItemKind::tag);
    EXPECT_EQ(longChip.titleLines.size(), 2);
    // The variable's availability hint sits inside its chip.
    const auto& variable = rows().previewLayout(1).items().last();
    ASSERT_EQ(variable.hintRects.size(), 1);
    EXPECT_EQ(variable.hintRects[0].first, RuleVariableHintKind::availability);
    EXPECT_TRUE(QRectF(QPointF(), variable.rect.size()).contains(variable.hintRects[0].second));
}

TEST_F(SentenceRowsFixture, ChipsAreDrawnOnCapsulesInTheirStateColours) {
    const QImage image = render();
    const RuleFlowPreviewRow& row = rows().rows()[0];
    const QRectF press = scaled(row.anchors[0]);
    const QRectF configured = scaled(row.anchors[1]);
    const QRectF unconfigured = scaled(row.anchors[3]);
    EXPECT_GT(countPixels(image, press, isGreen), 0) << "words in the secondary text";
    EXPECT_EQ(countPixels(image, press, isRed) + countPixels(image, press, isBlue), 0);
    EXPECT_GT(countPixels(image, configured, isRed), 0) << "a configured chip in the active colour";
    EXPECT_EQ(countPixels(image, configured, isBlue), 0);
    EXPECT_GT(countPixels(image, unconfigured, isBlue), 0) << "an unconfigured one in the inactive colour";
    EXPECT_EQ(countPixels(image, unconfigured, isRed), 0);
    // The capsule behind the title: its left padding is the chip colour.
    const QPoint padding(int(configured.left() + 4), int(configured.center().y()));
    EXPECT_EQ(image.pixelColor(padding).rgb(), QColor(255, 255, 255).rgb());
    EXPECT_EQ(image.pixelColor(int(configured.left()) - 1, int(configured.center().y())).alpha(), 0)
        << "nothing drawn in the gap before the chip";
}

TEST_F(SentenceRowsFixture, TheHoveredRowIsUnderlinedBelowEachOfItsLines) {
    auto run = std::make_shared<RuleExecutionCanvasSnapshot>();
    run->ruleID = rule.id;
    run->executionID = QUuid::createUuid();
    run->isInspecting = true;
    setRun(run->itemStatuses, run);
    const RuleFlowPreviewRow& row = rows().rows()[1];
    const auto belowLines = [&](const QImage& image) {
        int lines = 0;
        for (const QRectF& line : row.lines) {
            // Between the line's bottom and 2 points below it, over the line's width.
            const QRectF below = scaled(QRectF(line.left() + 1, line.bottom(), line.width() - 2, 2));
            lines += countPixels(image, below, isMagenta) > below.width() / 2 ? 1 : 0;
        }
        return lines;
    };
    EXPECT_EQ(belowLines(render()), 0);
    QTest::mouseMove(view.viewport(), viewPoint(rows(), row.lines.first().center()));
    settle();
    ASSERT_EQ(rows().hoveredInstanceID(), row.instanceID);
    EXPECT_EQ(belowLines(render()), row.lines.size());
}

struct CanvasPreviewRowsHeights : CanvasViewFixture {};

/// An action card whose chip is one word far wider than the card.
struct LongChipCard : CanvasViewFixture {
    LongChipCard() {
        AppPalette palette = probePalette();
        palette.inlineControl.background = QColor(0, 255, 255);
        UiEnvironment::set(view, UiEnvironment::of(&view).withPalette(palette));
        RuleNode action = canvasNode(RuleNodeKind::action);
        action.instances = {canvasInstance()};
        presentations.insert(action.instances[0].id,
                             sentencePresentation({Part::text(QStringLiteral("Open")),
                                                   Part::tag(QString(120, QLatin1Char('W')), true)}));
        show(canvasNode(RuleNodeKind::trigger, {action}));
        actionID = action.id;
    }

    QUuid actionID;
};

/// The chip's capsule (cyan here) or its title (red).
bool isChip(QColor c) { return (c.green() > 150 && c.blue() > 150 && c.red() < 120) || isRed(c); }

TEST_F(LongChipCard, NoChipPixelLandsOnOrBeyondTheCardsBorder) {
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        canvas->setSelectedNodeID(selected ? std::optional(actionID) : std::nullopt);
        settle();
        const RuleFlowNodeButton& card = *canvas->card(actionID);
        const RuleFlowBlockPreviewRows& rows = *card.previewRows();
        ASSERT_EQ(rows.rows().size(), 1u);
        ASSERT_GE(rows.rows()[0].anchors.size(), 2);
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect drawn =
            view.mapFromScene(card.mapToScene(QRectF(0, 0, RuleFlowNodeButton::width, card.shownHeight())))
                .boundingRect();
        const QRect chip = view.mapFromScene(rows.mapToScene(rows.rows()[0].anchors[1])).boundingRect();
        // The word is cut with "…" where the chip ends, inside the card.
        EXPECT_LE(chip.right(), drawn.right()) << "the chip is laid out past the card";
        const auto& items = rows.previewLayout(0).items();
        const auto tag = std::find_if(items.begin(), items.end(), [](const auto& item) {
            return item.kind == RuleComponentPreviewLayout::Item::Kind::tag;
        });
        ASSERT_NE(tag, items.end());
        ASSERT_EQ(tag->titleLines.size(), 1);
        EXPECT_TRUE(tag->titleLines[0].first.endsWith(QChar(0x2026)))
            << tag->titleLines[0].first.toStdString();
        EXPECT_LE(QFontMetricsF(rows.previewLayout(0).tagFont()).horizontalAdvance(tag->titleLines[0].first),
                  tag->rect.width());
        const QRect inside(drawn.left() + 4, chip.top(), drawn.width() - 8, chip.height());
        EXPECT_GT(countPixels(image, inside, isChip), 0) << "the chip is drawn inside the card";
        // From the border's outer pixel outward: only the border, the shadow and the canvas.
        const QRect beyond(drawn.right(), chip.top(), 12, chip.height());
        EXPECT_EQ(countPixels(image, beyond, isChip), 0);
    }
}

TEST_F(CanvasPreviewRowsHeights, ACardIsAsTallAsTheRowsItDrawsAndShrinksWithThem) {
    RuleNode action = canvasNode(RuleNodeKind::action);
    const auto script = [](const QString& name) {
        return QList<Part>{Part::text(QStringLiteral("Run Shell Script using")),
                           Part::tag(name, true),
                           Part::text(QStringLiteral("with")),
                           Part::tag(QStringLiteral("Inputs"), false),
                           Part::text(QStringLiteral(", timeout")),
                           Part::tag(QStringLiteral("30"), true),
                           Part::text(QStringLiteral("seconds, and")),
                           Part::tag(QStringLiteral("stop this flow if unsuccessful"), true)};
    };
    const QList<QList<Part>> sentences = {script(QStringLiteral("backup.sh")), script(QStringLiteral("sync")),
                                          script(QStringLiteral("/usr/local/bin/rotate-logs")),
                                          script(QStringLiteral("tidy"))};
    for (const QList<Part>& parts : sentences) {
        action.instances.push_back(canvasInstance());
        presentations.insert(action.instances.back().id, sentencePresentation(parts));
    }
    show(canvasNode(RuleNodeKind::trigger, {action}));
    const auto checkRows = [&](const char* when) {
        const RuleFlowNodeButton& card = *canvas->card(action.id);
        const RuleFlowBlockPreviewRows& rows = *card.previewRows();
        for (int i = 0; i < int(rows.rows().size()); ++i) {
            EXPECT_LE(rows.previewLayout(i).size().height(), rows.rows()[std::size_t(i)].frame.height() + 0.5)
                << when << ", row " << i;
        }
        const qreal rowsBottom = rows.pos().y() + rows.rows().back().frame.bottom();
        EXPECT_LE(rowsBottom, card.shownHeight() - 5) << when;
        return card.shownHeight();
    };
    const qreal tall = checkRows("with a long chip");

    // The last chip gets short: the card gives back the room it took.
    presentations.insert(
        action.instances.back().id,
        sentencePresentation({Part::text(QStringLiteral("Stop")), Part::tag(QStringLiteral("now"), true)}));
    cache.inputsChanged();
    canvas->setRule(rule);
    settle();
    const RuleFlowNodeButton& card = *canvas->card(action.id);
    const RuleFlowBlockPreviewRows& rows = *card.previewRows();
    const auto fitsRows = [&] {
        return std::abs(card.shownHeight() - (rows.pos().y() + rows.rows().back().frame.bottom() + 11)) <= 2;
    };
    // The card's height moves to its new value; it ends fitting its rows, with no band below.
    EXPECT_TRUE(QTest::qWaitFor(fitsRows))
        << card.shownHeight() << " for rows ending at " << rows.pos().y() + rows.rows().back().frame.bottom();
    const qreal shorter = checkRows("with a short chip");
    EXPECT_LT(shorter, tall);
}

TEST(CanvasPreviewMarker, MarksByKindAndState) {
    pinTestFont();
    const AppPalette& palette = AppPalette::light();
    struct Case {
        RuleNodeKind kind;
        bool configured;
        std::optional<QString> symbol;
        qreal opacity;
        qreal lane;
    };
    for (const Case& c : std::vector<Case>{
             {RuleNodeKind::trigger, true, std::nullopt, 0.35, 6},
             {RuleNodeKind::trigger, false, std::nullopt, 0.3, 6},
             {RuleNodeKind::condition, true, std::nullopt, 0.35, 1.8},
             {RuleNodeKind::condition, false, std::nullopt, 0.18, 1.8},
             {RuleNodeKind::action, true, QStringLiteral("play.fill"), 0.35, 6},
             {RuleNodeKind::action, false, QStringLiteral("play"), 0.3, 6},
         }) {
        SCOPED_TRACE(int(c.kind) * 2 + int(c.configured));
        const RuleFlowPreviewMarker marker{c.kind, c.configured};
        EXPECT_EQ(marker.symbolName(), c.symbol);
        if (c.symbol) {
            EXPECT_TRUE(symbolIconPath(*c.symbol));
        }
        EXPECT_NEAR(marker.color(palette).alphaF(), palette.primaryText.alphaF() * c.opacity, 0.01);
        EXPECT_EQ(marker.laneWidth(), c.lane);
        // Centred in its lane on the first line's middle (the dot a little lower).
        const QRectF frame = marker.frame(10, 50);
        EXPECT_DOUBLE_EQ(frame.center().x(), 10 + c.lane / 2);
        EXPECT_DOUBLE_EQ(frame.center().y(), c.kind == RuleNodeKind::trigger ? 51.6 : 50);
    }
    EXPECT_EQ(RuleFlowPreviewMarker{RuleNodeKind::condition}.frame(0, 0).height(),
              RuleFlowTextMetrics::bodyLineHeight() - 5);

    // The action's mark is the symbol: ink inside its square and nowhere else, solid once
    // configured, a hollow outline before.
    for (bool configured : {true, false}) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.scale(2, 2);
            RuleFlowPreviewMarker{RuleNodeKind::action, configured}.paint(painter, 3, 6, palette);
        }
        // The lane runs 3–9 and the first line's middle is at 6: the 8-point square 2–10.
        const QRect square = QRectF(2 * 2, 2 * 2, 8 * 2, 8 * 2).toAlignedRect();
        const auto inked = [](QColor c) {
            return c.alpha() > 0;
        };
        EXPECT_GT(countPixels(image, square, inked), 10);
        EXPECT_EQ(countPixels(image, image.rect(), inked), countPixels(image, square, inked));
        const QColor middle = image.pixelColor(int(square.center().x() - 1), square.center().y());
        EXPECT_EQ(middle.alpha() > 0, configured) << "the middle of the triangle";
    }
}

/// An action card whose node fails validation.
struct BadgeFixture : CanvasViewFixture {
    BadgeFixture() {
        RuleNode action = canvasNode(RuleNodeKind::action);
        action.title = QStringLiteral("Notify");
        RuleNode trigger = canvasNode(RuleNodeKind::trigger, {action});
        show(trigger);
        actionID = action.id;
        setMessage(QStringLiteral("Notify needs a text"));
    }

    void setMessage(std::optional<QString> message) {
        RuleValidationResult validation;
        if (message) {
            validation.issues.push_back(RuleValidationIssue{});
            validation.issues.back().severity = RuleValidationSeverity::error;
            validation.issues.back().nodeID = actionID;
            validation.issues.back().message = *message;
        }
        canvas->setValidationResult(validation);
        settle();
    }

    RuleFlowNodeButton& card() const { return *canvas->card(actionID); }
    QPoint badgePoint(QPointF offset = {}) const {
        const RuleFlowNodeWarningBadgeItem& badge = *card().badge();
        return viewPoint(badge, badge.boundingRect().center() + offset);
    }
    InstantTooltipAnchor* anchor() const { return view.viewport()->findChild<InstantTooltipAnchor*>(); }
    bool tooltipShows(const QString& text) const {
        return anchor() && anchor()->controller().isTooltipVisible() && anchor()->textView() &&
               anchor()->textView()->content().text == text;
    }
    void moveTo(QPoint point) {
        QTest::mouseMove(view.viewport(), point);
        settle();
    }

    QUuid actionID;
};

TEST_F(BadgeFixture, HoveringTheBadgeShowsTheMessageWithoutTheNodesName) {
    ASSERT_TRUE(card().badge()->isVisible());
    EXPECT_EQ(card().badgeRect(), card().badge()->mapRectToParent(card().badge()->boundingRect()));
    moveTo(badgePoint());
    moveTo(badgePoint({1, 1}));
    EXPECT_TRUE(tooltipShows(QStringLiteral("needs a text")));

    // A new message while hovering shows at once; off the badge the tooltip goes.
    setMessage(QStringLiteral("Notify has no title"));
    moveTo(badgePoint({-1, 0}));
    EXPECT_TRUE(tooltipShows(QStringLiteral("has no title")));
    moveTo(viewPoint(card(), {100, 15}));
    EXPECT_FALSE(anchor()->controller().isTooltipVisible());
    moveTo(badgePoint());
    moveTo(badgePoint({1, 0}));
    EXPECT_TRUE(anchor()->controller().isTooltipVisible()) << "and comes back";

    // A click on the badge is the card's.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, badgePoint());
    settle();
    EXPECT_EQ(selected, QList<QUuid>{actionID});

    // Once the node is valid the badge goes, and so does its tooltip.
    setMessage(std::nullopt);
    EXPECT_FALSE(card().badge()->isVisible());
    moveTo(badgePoint({1, 1}));
    EXPECT_FALSE(anchor()->controller().isTooltipVisible());
}

TEST_F(BadgeFixture, TheBadgeFollowsTheCardsHeight) {
    const QRectF before = *card().badgeRect();
    RuleNode root = rule.ruleData;
    // Two rows where the placeholder stood.
    root.children[0].instances = {canvasInstance(), canvasInstance()};
    rule.ruleData = root;
    canvas->setRule(rule);
    QVariantAnimation* glide = card().heightAnimation();
    ASSERT_TRUE(glide);
    glide->setCurrentTime(glide->duration());
    EXPECT_EQ(card().shownHeight(), card().targetHeight());
    EXPECT_EQ(card().badgeRect()->bottom(), card().shownHeight() - 5);
    EXPECT_EQ(card().badgeRect()->right(), RuleFlowNodeButton::width - 7);
    EXPECT_GT(card().badgeRect()->top(), before.top());
}

TEST_F(BadgeFixture, TheLastRowKeepsTheBadgesCornerFree) {
    const QString longTitle = QStringLiteral("a title long enough to fill a whole line of the card and more");
    const struct {
        const char* name;
        RuleComponentPreviewPresentation last;
    } cases[] = {
        {"a chip as wide as the row",
         sentencePresentation({Part::text(QStringLiteral("Crop")), Part::tag(longTitle, true)})},
        {"words that wrap", textPresentation(longTitle + QStringLiteral(" ") + longTitle)},
        {"a short sentence",
         sentencePresentation({Part::text(QStringLiteral("Wait")), Part::tag(QStringLiteral("2"), true)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleNode root = rule.ruleData;
        RuleNode& action = root.children[0];
        action.instances = {canvasInstance(), canvasInstance()};
        presentations.insert(action.instances[0].id, sentencePresentation({Part::tag(longTitle, true)}));
        presentations.insert(action.instances[1].id, c.last);
        rule.ruleData = root;
        canvas->setRule(rule);
        settle();
        if (QVariantAnimation* glide = card().heightAnimation()) {
            glide->setCurrentTime(glide->duration());
        }
        ASSERT_TRUE(card().badgeRect());
        const QRectF badge = *card().badgeRect();
        const RuleFlowBlockPreviewRows& rows = *card().previewRows();
        ASSERT_EQ(rows.rows().size(), 2u);
        EXPECT_LE(rows.mapRectToParent(rows.rows().back().frame).bottom(), card().shownHeight())
            << "the rows stay inside the card";
        for (const RuleFlowPreviewRow& row : rows.rows()) {
            for (const QRectF& anchor : row.anchors) {
                EXPECT_FALSE(rows.mapRectToParent(anchor).intersects(badge))
                    << rows.mapRectToParent(anchor).x() << "," << rows.mapRectToParent(anchor).y();
            }
        }
    }
    // A last row that stays clear of the corner takes no more room than its sentence.
    const RuleFlowBlockPreviewRows& rows = *card().previewRows();
    EXPECT_EQ(rows.rows().back().frame.height(),
              RuleFlowTextMetrics::sentenceHeight(
                  {Part::text(QStringLiteral("Wait")), Part::tag(QStringLiteral("2"), true)}, std::nullopt,
                  RuleFlowTextMetrics::previewTextWidth(rule.ruleData.children[0], 1), 1));
}

using CanvasRowsFollowTheirCache = CanvasViewFixture;

TEST_F(CanvasRowsFollowTheirCache, AnEmptiedCacheBringsTheNewSentencesToTheCards) {
    RuleNode action = canvasNode(RuleNodeKind::action);
    action.instances = {canvasInstance()};
    const QUuid instanceID = action.instances[0].id;
    presentations.insert(instanceID, textPresentation(QStringLiteral("Run the backup")));
    show(canvasNode(RuleNodeKind::trigger, {action}));
    const auto row = [&] {
        const std::vector<RuleFlowPreviewRow>& rows = canvas->card(action.id)->previewRows()->rows();
        return rows.size() == 1 ? std::pair(rows[0].text, rows[0].isConfigured) : std::pair(QString(), false);
    };
    EXPECT_EQ(row(), std::pair(QStringLiteral("Run the backup"), true));

    // What the presenter reads changed (a permission was refused): nothing shows it until the
    // cache is emptied, then every card is measured again.
    presentations.insert(instanceID,
                         textPresentation(QStringLiteral("Run the backup (needs access)"), false));
    settle();
    EXPECT_EQ(row(), std::pair(QStringLiteral("Run the backup"), true));
    cache.inputsChanged();
    settle();
    EXPECT_EQ(row(), std::pair(QStringLiteral("Run the backup (needs access)"), false));
}

} // namespace
} // namespace mivo::test
