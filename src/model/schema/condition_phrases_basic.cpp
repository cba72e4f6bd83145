#include "model/schema/condition_phrases_basic.h"

#include <QTextBoundaryFinder>

namespace mivo {

QString numberThresholdModeTitle(const QString& mode) {
    static const struct {
        const char* mode;
        const char* phrase;
    } kModes[] = {
        {"changes", "changes"},
        {"fallsBelow", "falls below"},
        {"fallsToOrBelow", "falls to or below"},
        {"reaches", "reaches"},
        {"risesToOrAbove", "rises to or above"},
        {"risesAbove", "rises above"},
    };
    for (const auto& entry : kModes) {
        if (mode == QLatin1String(entry.mode)) {
            return QString::fromLatin1(entry.phrase);
        }
    }
    return QStringLiteral("changes");
}

QString capitalizingFirstLetter(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end).toUpper() + text.mid(end);
}

} // namespace mivo
