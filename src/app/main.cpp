#include "app/application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Mivo"));
    QApplication::setApplicationName(QStringLiteral("Mivo"));
    QApplication::setApplicationVersion(QStringLiteral(MIVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.mivo.Mivo"));

    mivo::Application application(mivo::platformBackendFromEnvironment());
    application.start();
    return QApplication::exec();
}
