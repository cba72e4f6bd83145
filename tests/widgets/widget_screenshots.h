#pragma once

#include "widgets/environment/ui_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <iostream>

namespace mivo::test {

/// A window filled with the palette's editor colour, so dark shots look dark.
class EditorBackdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), appPaletteOf(this).editorBackground);
    }
};

/// Saves what `widget` paints as screenshots/<name>.png beside the test program and prints the
/// path, so that a look at the test output finds it.
inline QString saveWidgetScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    std::cout << "screenshot: " << path.toStdString() << std::endl;
    return path;
}

} // namespace mivo::test
