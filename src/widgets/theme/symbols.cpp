#include "widgets/theme/symbols.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace mivo {

namespace {

struct SymbolIcon {
    const char* name;
    const char* file;
};

// The one table of symbol names and the icons drawn for them in resources/icons. The icons are
// black strokes on clear; they are tinted when painted.
constexpr SymbolIcon symbolIcons[] = {
    {"accessibility", "accessibility.svg"},
    {"app", "app.svg"},
    {"app.dashed", "app.dashed.svg"},
    {"arrow.down", "arrow.down.svg"},
    {"arrow.down.circle", "arrow.down.circle.svg"},
    {"arrow.left", "arrow.left.svg"},
    {"arrow.triangle.2.circlepath", "arrow.triangle.2.circlepath.svg"},
    {"arrow.triangle.branch", "arrow.triangle.branch.svg"},
    {"arrow.up", "arrow.up.svg"},
    {"arrow.up.arrow.down", "arrow.up.arrow.down.svg"},
    {"arrow.up.right", "arrow.up.right.svg"},
    {"arrow.uturn.backward", "arrow.uturn.backward.svg"},
    {"arrow.uturn.forward", "arrow.uturn.forward.svg"},
    {"bell", "bell.svg"},
    {"bell.badge", "bell.badge.svg"},
    {"bell.slash", "bell.slash.svg"},
    {"bolt.circle", "bolt.circle.svg"},
    {"bolt.fill", "bolt.fill.svg"},
    {"bolt.slash.circle", "bolt.slash.circle.svg"},
    {"calendar", "calendar.svg"},
    {"checkmark", "checkmark.svg"},
    {"checkmark.circle", "checkmark.circle.svg"},
    {"checkmark.circle.fill", "checkmark.circle.fill.svg"},
    {"checkmark.square.fill", "checkmark.square.fill.svg"},
    {"chevron.down", "chevron.down.svg"},
    {"chevron.left", "chevron.left.svg"},
    {"chevron.right", "chevron.right.svg"},
    {"chevron.up", "chevron.up.svg"},
    {"clock", "clock.svg"},
    {"clock.arrow.circlepath", "clock.arrow.circlepath.svg"},
    {"desktopcomputer", "desktopcomputer.svg"},
    {"display", "display.svg"},
    {"doc.on.clipboard", "doc.on.clipboard.svg"},
    {"doc.on.doc", "doc.on.doc.svg"},
    {"ellipsis.circle.fill", "ellipsis.circle.fill.svg"},
    {"exclamationmark.bubble", "exclamationmark.bubble.svg"},
    {"exclamationmark.circle", "exclamationmark.circle.svg"},
    {"exclamationmark.triangle", "exclamationmark.triangle.svg"},
    {"flowchart", "flowchart.svg"},
    {"folder", "folder.svg"},
    {"folder.badge.plus", "folder.badge.plus.svg"},
    {"gearshape", "gearshape.svg"},
    {"hand.raised", "hand.raised.svg"},
    {"hand.tap", "hand.tap.svg"},
    {"hourglass", "hourglass.svg"},
    {"info.circle", "info.circle.svg"},
    {"keyboard", "keyboard.svg"},
    {"list.bullet.rectangle", "list.bullet.rectangle.svg"},
    {"macwindow", "macwindow.svg"},
    {"magnifyingglass", "magnifyingglass.svg"},
    {"menubar.rectangle", "menubar.rectangle.svg"},
    {"minus", "minus.svg"},
    {"network", "network.svg"},
    {"paintpalette", "paintpalette.svg"},
    {"photo", "photo.svg"},
    {"play", "play.svg"},
    {"play.circle", "play.circle.svg"},
    {"play.fill", "play.fill.svg"},
    {"play.square", "play.square.svg"},
    {"plus", "plus.svg"},
    {"power", "power.svg"},
    {"puzzlepiece.extension", "puzzlepiece.extension.svg"},
    {"questionmark.app", "questionmark.app.svg"},
    {"questionmark.circle", "questionmark.circle.svg"},
    {"slash.circle", "slash.circle.svg"},
    {"speaker.wave.2", "speaker.wave.2.svg"},
    {"square", "square.svg"},
    {"square.and.arrow.down", "square.and.arrow.down.svg"},
    {"square.and.pencil", "square.and.pencil.svg"},
    {"square.grid.2x2", "square.grid.2x2.svg"},
    {"square.stack.3d.up", "square.stack.3d.up.svg"},
    {"stop.circle", "stop.circle.svg"},
    {"stop.fill", "stop.fill.svg"},
    {"terminal", "terminal.svg"},
    {"text.viewfinder", "text.viewfinder.svg"},
    {"textformat", "textformat.svg"},
    {"trash", "trash.svg"},
    {"waveform", "waveform.svg"},
    {"x.square", "x.square.svg"},
    {"xmark", "xmark.svg"},
    {"xmark.circle", "xmark.circle.svg"},
    {"xmark.circle.fill", "xmark.circle.fill.svg"},
};

QHash<QString, std::shared_ptr<QSvgRenderer>>& cachedRenderers() {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cached;
    return cached;
}

QHash<QString, QImage>& tintedImages() {
    static QHash<QString, QImage> cached;
    return cached;
}

QSvgRenderer* rendererFor(const QString& path) {
    QHash<QString, std::shared_ptr<QSvgRenderer>>& renderers = cachedRenderers();
    auto found = renderers.find(path);
    if (found == renderers.end()) {
        found = renderers.insert(path, std::make_shared<QSvgRenderer>(path));
    }
    return found.value()->isValid() ? found.value().get() : nullptr;
}

} // namespace

std::optional<QString> symbolIconPath(QStringView name) {
    for (const SymbolIcon& icon : symbolIcons) {
        if (name == QLatin1String(icon.name)) {
            return QStringLiteral(":/icons/") + QLatin1String(icon.file);
        }
    }
    return std::nullopt;
}

void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color) {
    std::optional<QString> path = symbolIconPath(name);
    if (!path || rect.isEmpty() || color.alpha() == 0) {
        return;
    }
    QSvgRenderer* renderer = rendererFor(*path);
    if (!renderer) {
        return;
    }
    // Drawn once into an image of the device's pixels, where every drawn pixel takes the tint;
    // later paints of the same symbol, size, tint and pixel ratio reuse that image.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(*path)
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(quint64(color.rgba64()), 0, 16)
                            .arg(ratio);
    QHash<QString, QImage>& tinted = tintedImages();
    auto found = tinted.constFind(key);
    if (found == tinted.constEnd()) {
        QImage image((rect.size() * ratio).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            renderer->render(&imagePainter, QRectF(QPointF(0, 0), rect.size()));
            imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            imagePainter.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
        }
        if (tinted.size() >= 512) {
            tinted.clear();
        }
        found = tinted.insert(key, image);
    }
    const QImage& image = *found;
    painter.drawImage(rect.topLeft(), image);
}

void releaseSymbolCaches() {
    // Swapped out first: the containers' memory goes too, not only their entries.
    QHash<QString, QImage>().swap(tintedImages());
    QHash<QString, std::shared_ptr<QSvgRenderer>>().swap(cachedRenderers());
}

} // namespace mivo
