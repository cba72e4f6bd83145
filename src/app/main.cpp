#include "app/application.h"
#include "app/trigger_command.h"
#include "platform/bus_start.h"
#include "platform/display_check.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Before anything slow: a SIGTERM during start-up must still end through the quit path.
    mivo::installTerminationSignalHandlers();

    // `mivo trigger ...` talks to the running instance and needs no display.
    if (const auto exitCode = mivo::runTriggerCommand(argc, argv)) {
        return *exitCode;
    }

    // Qt aborts without a display; say what is wrong instead.
    if (const auto problem = mivo::x11DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->toUtf8().constData());
        return 1;
    }

    // The buses are checked while Qt starts, so that nothing on this thread waits for them.
    mivo::startBusChecks();

    int exitCode = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Mivo"));
        QApplication::setApplicationName(QStringLiteral("Mivo"));
        QApplication::setApplicationVersion(QStringLiteral(MIVO_VERSION));
        QApplication::setDesktopFileName(QStringLiteral("app.mivo.Mivo"));

        mivo::Application application(mivo::platformBackendFromEnvironment());
        application.start();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
