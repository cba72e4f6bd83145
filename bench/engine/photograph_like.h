#pragma once

#include <QImage>
#include <QRandomGenerator>

namespace mivo::bench {

/// Smooth gradients with a little noise (each channel raised by up to `noise` − 1): what a
/// camera gives, not what compresses to nothing. The same image on every call.
inline QImage photographLike(int width, int height, int noise) {
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator generator(7);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int n = int(generator.bounded(noise));
            line[x * 3] = uchar((x * 255 / width + n) & 0xFF);
            line[x * 3 + 1] = uchar((y * 255 / height + n) & 0xFF);
            line[x * 3 + 2] = uchar(((x + y) * 127 / (width + height) + 64 + n) & 0xFF);
        }
    }
    return image;
}

} // namespace mivo::bench
