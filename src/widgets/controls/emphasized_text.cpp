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
            cursor.insertText(keepingPathStartsTogether(run.text), run.emphasized ? emphasis : regular);
        }
    }
}

namespace {
constexpr QChar kWordJoiner(0x2060);
} // namespace

QString keepingPathStartsTogether(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        kept.append(text[i]);
        const bool startsPath = text[i] == u'/' && (i == 0 || text[i - 1].isSpace());
        if (startsPath && i + 1 < text.size() && !text[i + 1].isSpace() && text[i + 1] != u'/') {
            kept.append(kWordJoiner);
        }
    }
    return kept;
}

QString withoutPathJoiners(QString text) { return text.remove(kWordJoiner); }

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
