#include "canvas_test_support.h"
#include "shared/localization.h"
#include "ui/canvas/rule_flow_glyphs.h"
#include "ui/canvas/rule_flow_text_metrics.h"
#include "widgets/theme/symbols.h"

#include <QPainter>

namespace mivo::test {
namespace {

using Status = RuleExecutionItemStatus;

TEST(CanvasGlyphs, MatchModeTagReadsTheSameInEveryLanguage) {
    pinTestFont();
    MemorySettings settings;
    installLocalizationSettings(&settings);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        settings.setValue(QStringLiteral("appLanguage"), language);
        const RuleFlowConditionMatchModeTag orTag{RuleConditionMatchMode::or_};
        EXPECT_EQ(orTag.label(), QStringLiteral("OR"));
        EXPECT_EQ((RuleFlowConditionMatchModeTag{RuleConditionMatchMode::and_}.label()),
                  QStringLiteral("AND"));
        EXPECT_TRUE(orTag.accessibleText().endsWith(QStringLiteral("OR")));
    }
    installLocalizationSettings(nullptr);

    const RuleFlowConditionMatchModeTag tag{RuleConditionMatchMode::and_, 2};
    EXPECT_EQ(tag.size().height(), 30);
    EXPECT_GT(tag.size().width(), 16);
    // A zoom of 0 computes with the floor, never 0.
    EXPECT_DOUBLE_EQ((RuleFlowConditionMatchModeTag{RuleConditionMatchMode::and_, 0}.size().height()), 0.015);
}

TEST(CanvasGlyphs, KindIconsScaleAndHaveTheirSymbols) {
    const RuleNodeKindIcon icon{RuleNodeKind::condition, 19, 2};
    EXPECT_EQ(icon.diameter(), 38);
    EXPECT_EQ(icon.symbolSize(), 19);
    EXPECT_EQ(icon.ringWidth(), 2);
    const AppPalette& palette = AppPalette::dark();
    const std::vector<std::tuple<RuleNodeKind, QString, QColor>> kinds{
        {RuleNodeKind::trigger, QStringLiteral("bolt.fill"), palette.triggerForeground},
        {RuleNodeKind::condition, QStringLiteral("arrow.triangle.branch"), palette.conditionForeground},
        {RuleNodeKind::action, QStringLiteral("arrow.up.right"), palette.actionForeground},
    };
    for (const auto& [kind, symbol, color] : kinds) {
        const RuleNodeKindIcon kindIcon{kind};
        EXPECT_EQ(kindIcon.symbolName(), symbol);
        EXPECT_TRUE(symbolIconPath(symbol)) << symbol.toStdString();
        EXPECT_EQ(kindIcon.color(palette), color);
    }

    // Drawn: the disc in the control colour, the symbol in the kind's colour at the centre.
    QImage image(38, 38, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        RuleNodeKindIcon{RuleNodeKind::action, 19, 2}.paint(painter, {0, 0}, palette);
    }
    EXPECT_EQ(image.pixelColor(8, 19), palette.controlBackground);
    EXPECT_EQ(image.pixelColor(19, 19).rgb(), palette.actionForeground.rgb());
}

TEST(CanvasGlyphs, StatusIconsBySymbolWeightOffsetAndColour) {
    pinTestFont();
    const AppPalette& palette = AppPalette::light();
    struct Case {
        std::optional<Status> status;
        RuleNodeKind kind;
        std::optional<QString> symbol;
        QFont::Weight weight;
        QPointF offset; // at s = 2
        QColor color;
    };
    const std::vector<Case> cases{
        {std::nullopt, RuleNodeKind::action, std::nullopt, QFont::Normal, {}, palette.bodyTextColor},
        {Status::notReached,
         RuleNodeKind::trigger,
         QStringLiteral("slash.circle"),
         QFont::Normal,
         {0, 4},
         palette.bodyTextColor},
        {Status::notReached,
         RuleNodeKind::action,
         QStringLiteral("minus"),
         QFont::Normal,
         {},
         palette.bodyTextColor},
        {Status::failed,
         RuleNodeKind::action,
         QStringLiteral("xmark"),
         QFont::Normal,
         {2, 0},
         palette.executionFailedForeground},
        {Status::succeeded,
         RuleNodeKind::condition,
         QStringLiteral("checkmark"),
         QFont::Normal,
         {},
         palette.bodyTextColor},
        {Status::stopped,
         RuleNodeKind::action,
         QStringLiteral("stop.circle"),
         QFont::Light,
         {-2, 1},
         palette.bodyTextColor},
        {Status::cancelled,
         RuleNodeKind::action,
         QStringLiteral("stop.circle"),
         QFont::Light,
         {-2, 1},
         palette.bodyTextColor},
        {Status::delaying,
         RuleNodeKind::action,
         QStringLiteral("clock"),
         QFont::Normal,
         {-2, 3},
         palette.bodyTextColor},
        {Status::running,
         RuleNodeKind::action,
         QStringLiteral("arrow.triangle.2.circlepath"),
         QFont::Normal,
         {0, 2},
         palette.bodyTextColor},
        {Status::waitingUntil,
         RuleNodeKind::action,
         QStringLiteral("hourglass"),
         QFont::Normal,
         {0, 2},
         palette.bodyTextColor},
        {Status::skipped,
         RuleNodeKind::action,
         QStringLiteral("slash.circle"),
         QFont::Normal,
         {0, 1},
         palette.bodyTextColor},
    };
    for (const Case& c : cases) {
        const RuleExecutionItemStatusIcon icon{c.status, c.kind, 2};
        const std::string what = c.symbol.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(icon.symbolName(), c.symbol) << what;
        EXPECT_EQ(icon.weight(), c.weight) << what;
        EXPECT_EQ(icon.offset(), c.offset) << what;
        EXPECT_EQ(icon.color(palette), c.color) << what;
        // The slot is the same with and without a status.
        EXPECT_EQ(icon.frameSize(), QSizeF(22, 2 * RuleFlowTextMetrics::bodyLineHeight())) << what;
        EXPECT_EQ(icon.symbolSize(), 20);
    }

    // Without a status the slot stays empty.
    QImage image(11, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        RuleExecutionItemStatusIcon{std::nullopt, RuleNodeKind::action}.paint(painter, {0, 0}, palette);
    }
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
        }
    }
}

} // namespace
} // namespace mivo::test
