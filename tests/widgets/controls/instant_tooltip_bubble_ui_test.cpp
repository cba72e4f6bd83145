#include "widgets/controls/instant_tooltip_bubble.h"
#include "widgets/theme/app_palette.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

struct Fragment {
    QString text;
    bool semibold;
    bool operator==(const Fragment&) const = default;
};

std::vector<Fragment> fragmentsOf(const InstantTooltipContent& content) {
    QTextDocument document;
    fillTooltipDocument(document, content, AppPalette::light().label());
    std::vector<Fragment> fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignHCenter);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            fragments.push_back({fragment.text(), fragment.charFormat().fontWeight() == QFont::DemiBold});
        }
    }
    return fragments;
}

TEST(InstantTooltipBubbleTest, TitleTextAndEmphasisAreSetAsWritten) {
    EXPECT_EQ(
        fragmentsOf({.title = "Title", .text = "a **b** c", .highlightedPrefix = {}, .highlightColor = {}}),
        (std::vector<Fragment>{{"Title", true}, {" a ", false}, {"b", true}, {" c", false}}));
    EXPECT_EQ(fragmentsOf({.title = "Title", .text = "", .highlightedPrefix = {}, .highlightColor = {}}),
              (std::vector<Fragment>{{"Title", true}}));
    EXPECT_EQ(
        fragmentsOf({.title = {}, .text = "<b>x</b> & y", .highlightedPrefix = {}, .highlightColor = {}}),
        (std::vector<Fragment>{{"<b>x</b> & y", false}}));

    QTextDocument document;
    fillTooltipDocument(
        document,
        {.title = {}, .text = "Run now", .highlightedPrefix = "Run", .highlightColor = QColor(Qt::red)},
        AppPalette::light().label());
    const QTextFragment first = document.begin().begin().fragment();
    EXPECT_EQ(first.text(), "Run");
    EXPECT_EQ(first.charFormat().foreground().color().red(), 255);
    EXPECT_NEAR(first.charFormat().foreground().color().alphaF(), 0.85, 0.01);
}

TEST(InstantTooltipBubbleTest, LongTextsWrapAt340AndTheBubbleStaysWithin360) {
    const QColor label = AppPalette::light().label();
    const InstantTooltipLayout shortLayout =
        tooltipLayout({.title = {}, .text = "Short", .highlightedPrefix = {}, .highlightColor = {}}, label);
    EXPECT_LT(shortLayout.textSize.width(), 100);
    EXPECT_EQ(shortLayout.bubbleSize.width(), shortLayout.textSize.width() + 20);

    const InstantTooltipLayout longLayout = tooltipLayout(
        {.title = {}, .text = QString("word ").repeated(80), .highlightedPrefix = {}, .highlightColor = {}},
        label);
    EXPECT_LE(longLayout.textSize.width(), 340);
    EXPECT_GT(longLayout.textSize.width(), 300);
    EXPECT_LE(longLayout.bubbleSize.width(), 360);
    EXPECT_GT(longLayout.textSize.height(), 3 * shortLayout.textSize.height());
    EXPECT_EQ(longLayout.windowSize, longLayout.bubbleSize + QSizeF(80, 80));
}

TEST(InstantTooltipBubbleTest, APathWrapsAfterItsSeparatorsAndKeepsItsLeadingSlash) {
    const InstantTooltipContent content{.title = {},
                                        .text = "**Failed** The file could not be found: /home/ada/Documents/"
                                                "Reports/Quarterly/2025/summary.txt",
                                        .highlightedPrefix = {},
                                        .highlightColor = {}};
    QTextDocument document;
    fillTooltipDocument(document, content, AppPalette::light().label());
    for (qreal width = 120; width <= 340; width += 4) {
        document.setTextWidth(width);
        document.documentLayout()->documentSize();
        QStringList lines;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                lines.append(block.text().mid(line.textStart(), line.textLength()).trimmed());
            }
        }
        for (const QString& line : lines) {
            EXPECT_FALSE(line == u"/" || line.endsWith(QStringLiteral(" /")))
                << width << ": " << lines.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // What is copied has no joiner in it.
    InstantTooltipTextView view;
    view.setContent(content, AppPalette::light().label());
    view.selectAll();
    view.copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("found: /home/ada/"))) << copied.toStdString();
}

TEST(InstantTooltipBubbleTest, TextViewIsSelectableNotEditableAndRebuildsOnlyOnChange) {
    InstantTooltipTextView view;
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(view.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_FALSE(view.textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
    const QColor label = AppPalette::dark().label();
    view.setContent({.title = {}, .text = "Copy **me**", .highlightedPrefix = {}, .highlightColor = {}},
                    label);
    EXPECT_EQ(view.toPlainText(), "Copy me");
    view.selectAll();
    view.setContent({.title = {}, .text = "Copy **me**", .highlightedPrefix = {}, .highlightColor = {}},
                    label);
    EXPECT_TRUE(view.textCursor().hasSelection());
    view.setContent({.title = {}, .text = "Other", .highlightedPrefix = {}, .highlightColor = {}}, label);
    EXPECT_EQ(view.toPlainText(), "Other");
}

} // namespace
} // namespace mivo
