#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace mivo::test {

/// `text` printed black on white, large and centred: an image text recognition reads whole.
inline QImage printedTextImage(const QString& text) {
    QImage image(900, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace mivo::test
