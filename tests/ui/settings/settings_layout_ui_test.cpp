#include "settings_test_support.h"
#include "ui/settings/settings_layout.h"
#include "widgets/controls/toggle_switch.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

QRect inCard(QWidget* widget, QWidget* card) {
    return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size());
}

TEST(SettingsLayoutTest, RowDividerRowIsOneCardWithTheDividerInsetOnBothSides) {
    test::SettingsWindow window;
    auto* group = new SettingsControlPanelGroup;
    auto* first = new SettingsControlRow(QStringLiteral("One"), QStringLiteral("power"), new ToggleSwitch);
    auto* divider = new SettingsControlRowDivider;
    auto* second = new SettingsControlRow(QStringLiteral("Two"), QStringLiteral("bell"), new ToggleSwitch);
    group->addWidget(first);
    group->addWidget(divider);
    group->addWidget(second);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(group);
    column->addStretch();
    window.show(page);

    EXPECT_EQ(first->parentWidget(), group->content());
    EXPECT_EQ(second->parentWidget(), group->content());
    EXPECT_EQ(inCard(first, group).top(), 0);
    EXPECT_EQ(inCard(divider, group).top(), inCard(first, group).bottom() + 1);
    EXPECT_EQ(inCard(second, group).top(), inCard(divider, group).bottom() + 1);
    EXPECT_EQ(inCard(second, group).bottom(), group->height() - 1);
    EXPECT_EQ(divider->width(), group->width());

    // The line itself stops 16 points short of each edge.
    const QImage image = divider->grab().toImage();
    EXPECT_NE(image.pixelColor(16, 0), image.pixelColor(15, 0));
    EXPECT_NE(image.pixelColor(divider->width() - 17, 0), image.pixelColor(divider->width() - 16, 0));
}

TEST(SettingsLayoutTest, RowsKeepTheirHeightAndTheGapBeforeTheControl) {
    test::SettingsWindow window(QStringLiteral("light"), {320, 400});
    auto* small = new SettingsControlPanel(QStringLiteral("Show in Menu Bar"),
                                           QStringLiteral("menubar.rectangle"), new ToggleSwitch);
    auto* tall = new QPushButton(QStringLiteral("Tall"));
    tall->setFixedSize(60, 40);
    auto* grown = new SettingsControlPanel(QStringLiteral("Grown"), QStringLiteral("power"), tall);
    auto* longTitle = new SettingsControlPanel(
        QStringLiteral("A very long title that never fits beside its control in a narrow window"),
        QStringLiteral("bell"), new ToggleSwitch);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(small);
    column->addWidget(grown);
    column->addWidget(longTitle);
    column->addStretch();
    window.show(page);

    EXPECT_EQ(small->row()->height(), 52);
    EXPECT_EQ(grown->row()->height(), 40 + 2 * 14);

    SettingsControlRow* row = longTitle->row();
    const QRect title = row->title()->geometry();
    const qreal titleEnd = title.left() + std::min<qreal>(row->title()->naturalTextWidth(), title.width());
    EXPECT_GE(row->control()->geometry().left() - titleEnd, 12);
    EXPECT_EQ(row->control()->geometry().right(), row->width() - 1 - 16);
}

TEST(SettingsLayoutTest, SectionTitleKeepsItsGreyInTheDarkTheme) {
    test::SettingsWindow window(QStringLiteral("dark"));
    auto* group = new SettingsControlGroup(QStringLiteral("Application"), new SettingsControlPanelGroup);
    window.show(group);

    EXPECT_EQ(group->label()->text()->color(), QColor(150, 151, 151));
    EXPECT_EQ(group->label()->text()->mapTo(group, QPoint(0, 0)).x(), 4);
}

TEST(SettingsLayoutTest, PageFrameKeepsContentAtMost560WideFrom32In) {
    struct Case {
        int width;
        int contentWidth;
    };
    for (const Case& c : {Case{1000, 560}, Case{625, 560}, Case{600, 536}}) {
        test::SettingsWindow window(QStringLiteral("light"), {c.width, 500});
        auto* content = new QWidget;
        content->setMinimumHeight(100);
        SettingsPageFrame* frame = settingsPageFrame(content, 20, 32);
        window.show(frame);
        EXPECT_EQ(content->geometry(), QRect(32, 20, c.contentWidth, 100)) << c.width;
        EXPECT_EQ(frame->heightForWidth(c.width), 20 + 100 + 32);
    }
}

TEST(SettingsLayoutTest, DetailRowWrapsItsDetailAndPutsTheAccessoryAfterTheTitle) {
    test::SettingsWindow window(QStringLiteral("light"), {300, 400});
    auto* accessory = new QPushButton(QStringLiteral("Open"));
    auto* row = new SettingsDetailRow(
        QStringLiteral("Screen"),
        QStringLiteral("Allows Rules to see screen content for visual and app-aware workflows."),
        QStringLiteral("display"), accessory);
    window.show(row);
    row->resize(300, row->heightForWidth(300) > 0 ? row->heightForWidth(300) : row->sizeHint().height());
    test::SettingsWindow::settle();

    const int lineHeight = row->title()->height();
    EXPECT_GT(row->detail()->height(), 2 * lineHeight - 4);
    const qreal titleEnd = row->title()->geometry().left() + row->title()->naturalTextWidth();
    EXPECT_NEAR(accessory->geometry().left(), titleEnd + 8, 1);
    EXPECT_EQ(row->title()->height(), lineHeight);
}

} // namespace
} // namespace mivo
