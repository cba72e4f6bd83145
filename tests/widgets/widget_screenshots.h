#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <iostream>

namespace mivo::test {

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
