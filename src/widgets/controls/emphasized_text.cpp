#include "widgets/controls/emphasized_text.h"

#include "widgets/theme/system_font.h"

#include <QTextCharFormat>
#include <QTextCursor>

namespace mivo {

std::vector<EmphasisRun> emphasisRuns(const QString& text) {
    static const QString marker = QStringLiteral("**");
    std::vector<EmphasisRun> runs;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(marker, from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(marker, open + marker.size());
        if (close < 0) {
            runs.push_back({text.mid(from), false});
            return runs;
        }
        runs.push_back({text.mid(from, open - from), false});
        runs.push_back({text.mid(open + marker.size(), close - open - marker.size()), true});
        from = close + marker.size();
    }
}

void insertEmphasizedText(QTextCursor& cursor, const QString& text, const QTextCharFormat& regular,
                          const QTextCharFormat& emphasis) {
    for (const EmphasisRun& run : emphasisRuns(text)) {
        if (!run.text.isEmpty()) {
            cursor.insertText(run.text, run.emphasized ? emphasis : regular);
        }
    }
}

QTextCharFormat emphasisFormat(qreal size, QFont::Weight weight, const QColor& color) {
    QTextCharFormat format;
    format.setFont(systemFont(size, weight), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    return format;
}

QTextCharFormat tooltipTextFormat(QFont::Weight weight, const QColor& label) {
    QColor color = label;
    color.setAlphaF(0.84f);
    return emphasisFormat(12, weight, color);
}

} // namespace mivo
