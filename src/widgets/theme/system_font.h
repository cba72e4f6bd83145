#pragma once

#include <QFont>

namespace mivo {

/// The interface font of `size` points, a point being a device-independent pixel: the text is
/// `size` pixels high whatever the screen's logical dpi (QFont's points are 1/72 inch, a third
/// larger at 96 dpi). Needs a QGuiApplication.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace mivo
