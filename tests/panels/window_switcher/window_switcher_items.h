#pragma once

#include "engine/windows/system_window_focus_order.h"

#include <QList>

namespace mivo::test {

/// `count` windows of as many applications, "App 0" … with "Window 0" ….
inline QList<WindowSwitcherItem> switcherItems(int count) {
    QList<WindowSwitcherItem> made;
    for (int i = 0; i < count; ++i) {
        WindowSwitcherItem item;
        item.processIdentifier = 100 + i;
        item.appName = QStringLiteral("App %1").arg(i);
        item.bundleIdentifier = QStringLiteral("org.example.app%1").arg(i);
        item.windowTitle = QStringLiteral("Window %1").arg(i);
        made.append(item);
    }
    return made;
}

} // namespace mivo::test
