#include "widgets/controls/elided_line.h"

#include <QFont>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ElidedLineTest, ALongTextIsElidedFromItsStartAlone) {
    const QFontMetricsF metrics{QFont()};
    const QChar ellipsis(0x2026);
    const QString shortText = QStringLiteral("A title of a few words");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    const struct {
        const char* name;
        QString text;
        qreal width;
        QString shown;
    } cases[] = {
        {"short, wide", shortText, 1000, shortText},
        {"short, narrow", shortText, 60, metrics.elidedText(shortText, Qt::ElideRight, 60)},
        {"at the most laid out", QString(kLongestShownLine, u'w'), 1e6, QString(kLongestShownLine, u'w')},
        {"past it, wide", QString(kLongestShownLine + 1, u'w'), 1e6,
         QString(kLongestShownLine, u'w') + ellipsis},
        {"far past it, narrow", QString(1 << 20, u'w'), 60,
         metrics.elidedText(QString(kLongestShownLine, u'w'), Qt::ElideRight, 60)},
        {"a pair across the cut", QString(kLongestShownLine - 1, u'w') + emoji + u'w', 1e6,
         QString(kLongestShownLine - 1, u'w') + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elidedLine(metrics, c.text, c.width), c.shown);
    }
}

} // namespace
} // namespace mivo
