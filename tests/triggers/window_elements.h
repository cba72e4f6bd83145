#pragma once

#include "platform/application_windows.h"

namespace mivo::test {

/// A standard window that reads in full, told apart by its number.
inline WindowElement standardWindow(quint64 number, const QString& title = QStringLiteral("Doc")) {
    WindowElement element;
    element.elementHash = number * 1000;
    element.role = WindowElementRole::window;
    element.standard = true;
    element.number = number;
    element.title = title;
    element.position = QPointF(10, 20);
    element.size = QSizeF(300, 200);
    element.minimized = false;
    return element;
}

} // namespace mivo::test
