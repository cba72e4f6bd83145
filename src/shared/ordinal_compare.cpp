#include "shared/ordinal_compare.h"

#include <QList>
#include <algorithm>

namespace mivo {

int ordinalCompare(const QString& left, const QString& right) {
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [first, second] = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    if (first == a.cend()) {
        return second == b.cend() ? 0 : -1;
    }
    if (second == b.cend()) {
        return 1;
    }
    return *first < *second ? -1 : 1;
}

} // namespace mivo
