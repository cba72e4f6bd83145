#pragma once

#include "platform/sim/memory_settings.h"
#include "widgets/theme/app_theme_root.h"

#include <QString>
#include <QWidget>
#include <memory>

namespace mivo::test {

/// A window whose root draws with a fixed scheme, for widgets under test.
struct ThemedWindow {
    explicit ThemedWindow(const QString& theme = QStringLiteral("light")) {
        settings.setValue(QStringLiteral("appTheme"), theme);
        root = std::make_unique<QWidget>();
        new AppThemeRoot(*root, nullptr, settings);
        root->setAutoFillBackground(true);
    }

    MemorySettings settings;
    std::unique_ptr<QWidget> root;
};

} // namespace mivo::test
