#pragma once

#include <QHash>
#include <QImage>
#include <algorithm>
#include <utility>

namespace mivo::test {

/// What share of `image` its most common colour covers, and that colour (opaque).
inline std::pair<double, QRgb> commonestColour(const QImage& image) {
    QHash<QRgb, int> counts;
    std::pair<int, QRgb> best{0, 0};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y) | 0xFF000000u;
            const int count = ++counts[colour];
            if (count > best.first) {
                best = {count, colour};
            }
        }
    }
    return {double(best.first) / std::max(1, image.width() * image.height()), best.second};
}

} // namespace mivo::test
