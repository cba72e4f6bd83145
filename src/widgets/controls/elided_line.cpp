#include "widgets/controls/elided_line.h"

#include <algorithm>

namespace mivo {

QString boundedText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    // Never between the two halves of a surrogate pair.
    qsizetype cut = std::max<qsizetype>(limit, 1);
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width) {
    return metrics.elidedText(boundedText(text, kLongestShownLine), Qt::ElideRight, width);
}

} // namespace mivo
