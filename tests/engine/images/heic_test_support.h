#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <cstdlib>

namespace mivo::test {

/// Four flat quadrants (red, green / blue, white): colours a lossy codec keeps recognisable,
/// and a layout that shows a rotation or mirroring.
inline QImage quadrantImage(int width, int height, bool withAlpha = false) {
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int alpha = withAlpha ? 128 : 255;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const QRgb colour = !bottom ? (right ? qRgba(0, 255, 0, alpha) : qRgba(255, 0, 0, alpha))
                                        : (right ? qRgba(255, 255, 255, alpha) : qRgba(0, 0, 255, alpha));
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

/// The colours at the centres of the four quadrants: top left, top right, bottom left, bottom right.
inline QList<QColor> quadrantColours(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(w * 3 / 4, h / 4),
            image.pixelColor(w / 4, h * 3 / 4), image.pixelColor(w * 3 / 4, h * 3 / 4)};
}

/// Whether two colours differ by at most `tolerance` in each channel, alpha included.
inline bool nearColour(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline bool nearQuadrants(const QImage& a, const QImage& b, int tolerance = 24) {
    const QList<QColor> left = quadrantColours(a);
    const QList<QColor> right = quadrantColours(b);
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (!nearColour(left[i], right[i], tolerance)) {
            return false;
        }
    }
    return true;
}

} // namespace mivo::test
