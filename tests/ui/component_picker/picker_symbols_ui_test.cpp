#include "widgets/theme/symbols.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(PickerSymbolsTest, EverySymbolOfTheNodeEditorAndPickersDrawsSomething) {
    for (const char* name : {"app",
                             "app.dashed",
                             "arrow.triangle.branch",
                             "arrow.up.right",
                             "bell",
                             "bolt.fill",
                             "checkmark",
                             "chevron.left",
                             "desktopcomputer",
                             "doc.on.clipboard",
                             "flowchart",
                             "hand.tap",
                             "keyboard",
                             "macwindow",
                             "magnifyingglass",
                             "network",
                             "photo",
                             "plus",
                             "puzzlepiece.extension",
                             "square.and.pencil",
                             "square.grid.2x2",
                             "terminal",
                             "textformat",
                             "x.square",
                             "xmark",
                             "xmark.circle.fill"}) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintSymbol(painter, QRectF(0, 0, 24, 24), QString::fromLatin1(name), Qt::black);
        }
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 10) << name;
    }
}

} // namespace
} // namespace mivo
