#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>

class QPainter;

namespace mivo {

/// The resource path of the icon drawn for a symbol name ("xmark", "trash", …), or none when
/// this project has no icon for it.
std::optional<QString> symbolIconPath(QStringView name);

/// Draws symbol `name` fitted into `rect`, tinted with `color` (its opacity included). A name
/// without an icon draws nothing. Main thread only (renderers and tinted images are cached).
void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);

/// Forgets the cached renderers and tinted images, which the next paints make again: for when a
/// window that drew many symbols has gone. Main thread only.
void releaseSymbolCaches();

} // namespace mivo
