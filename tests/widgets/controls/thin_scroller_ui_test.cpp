#include "widgets/controls/thin_scroller.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ThinScrollerUiTest, ScrollAreaShowsTheKnobOnlyWhileTheContentOverflows) {
    ThinVerticalScrollArea area;
    area.resize(200, 206);
    auto* content = new QWidget;
    content->setMinimumHeight(10000);
    area.setWidget(content);
    area.show();
    QCoreApplication::processEvents();
    ThinScrollerKnob* knob = area.scroller().knob();
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(knob->isVisible());
    EXPECT_EQ(knob->geometry(), QRect(195, 3, 2, 34));
    // The content keeps the visible width.
    EXPECT_EQ(content->width(), area.viewport()->width());

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    EXPECT_EQ(knob->geometry().bottom() + 1, 203);

    // One point taller than the view: no knob, and the view scrolls back to the top.
    content->setMinimumHeight(area.viewport()->height() + 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(knob->isVisible());
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST(ThinScrollerUiTest, InstallsOnAnyScrollArea) {
    QListWidget list;
    for (int i = 0; i < 200; ++i) {
        list.addItem(QStringLiteral("Row %1").arg(i));
    }
    list.resize(200, 150);
    auto* installer = new ThinScrollerInstaller(list);
    list.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(installer->knob()->isVisible());
    EXPECT_EQ(installer->knob()->x(), 195);
}

} // namespace
} // namespace mivo
