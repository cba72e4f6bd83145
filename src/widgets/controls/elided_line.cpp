#include "widgets/controls/elided_line.h"

namespace mivo {

QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width) {
    if (text.size() <= kLongestShownLine) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    // Never between the two halves of a surrogate pair.
    qsizetype cut = kLongestShownLine;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return metrics.elidedText(text.left(cut) + QChar(0x2026), Qt::ElideRight, width);
}

} // namespace mivo
