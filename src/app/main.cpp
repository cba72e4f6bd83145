#include "app/application.h"
#include "app/application_style.h"
#include "app/command_line.h"
#include "app/instance_handover.h"
#include "app/rule_store_composition.h"
#include "engine/process/adopted_child_reaper.h"
#include "platform/bus_start.h"
#include "platform/display_check.h"
#include "platform/freed_memory.h"
#include "platform/helper_files.h"
#include "platform/instance_lock.h"
#include "platform/standard_streams.h"
#include "platform/termination_signals.h"
#include "storage/storage_locations.h"
#include "store/rule_store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

// The application's own program, which the `mivo` command (src/app/launcher) executes for
// every start but `mivo trigger …`.
int main(int argc, char* argv[]) {
    // `mivo --help` and `mivo --version` answer at once, with or without a display, and a
    // command line Mivo cannot take starts nothing. First of all: a closed standard output stays
    // closed (no descriptor opened below takes its number), so that their write fails, and a
    // closed pipe ends them as it ends any command.
    if (const auto exitCode = mivo::answerCommandLine(argc, argv, MIVO_VERSION)) {
        return *exitCode;
    }

    // Before anything opens a descriptor: a closed standard stream is /dev/null, never the
    // number of whatever is opened next.
    mivo::openClosedStandardStreams();

    // Before any thread starts: the command's path is ours alone, never a child's.
    mivo::takeCommandPathFromEnvironment();

    // Before any thread starts: what a finished action freed can all go back to the system.
    mivo::configureAllocatorForLongRunning();

    // Before anything slow: a SIGTERM during start-up must still end through the quit path.
    mivo::installTerminationSignalHandlers();
    mivo::ignoreBrokenPipeSignals();

    // Before anything touches the rules file: one Mivo per rules file, however it was started.
    mivo::InstanceLock::Result lockResult = mivo::InstanceLock::Result::failed;
    QString lockError;
    const QString lockPath =
        mivo::InstanceLock::standardPath(mivo::StorageLocations::standard().applicationFolder);
    const std::unique_ptr<mivo::InstanceLock> lock =
        mivo::InstanceLock::tryAcquire(lockPath, lockResult, lockError);
    if (lockResult == mivo::InstanceLock::Result::heldElsewhere) {
        QCoreApplication handover(argc, argv);
        const mivo::InstanceHandover answer =
            mivo::handOverToRunningInstance(mivo::linkArguments(handover.arguments()));
        if (!answer.message.isEmpty()) {
            std::fprintf(stderr, "%s\n", answer.message.toUtf8().constData());
        }
        return answer.exitCode;
    }
    if (!lock) {
        std::fprintf(stderr, "Mivo could not take its instance lock %s: %s\n", lockPath.toUtf8().constData(),
                     lockError.toUtf8().constData());
        return 1;
    }

    // Qt aborts without a display; say what is wrong instead.
    if (const auto problem = mivo::x11DisplayProblem()) {
        std::fprintf(stderr, "%s\n", problem->toUtf8().constData());
        return 1;
    }

    // Before any child starts: what a rule's step leaves behind is handed to us, not to PID 1,
    // and is reaped as it ends, so a step's process group is gone once its members are.
    mivo::becomeChildSubreaper();

    // The buses are checked while Qt starts, so that nothing on this thread waits for them.
    mivo::startBusChecks();

    // The menu stays in the window: a global menu bar would ask the session bus synchronously
    // while the window is built.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Mivo"));
        QApplication::setApplicationName(QStringLiteral("Mivo"));
        QApplication::setApplicationVersion(QStringLiteral(MIVO_VERSION));
        QApplication::setDesktopFileName(QStringLiteral("app.mivo.Mivo"));
        QApplication::setStyle(new mivo::ApplicationStyle);
        mivo::reapAdoptedChildrenOnSignal();
        // The pool's threads stay once started: a worker that retires after 30 s idle wakes
        // the process long after start-up, and the next background read would start another.
        QThreadPool::globalInstance()->setExpiryTimeout(-1);

        mivo::Application application(mivo::platformBackendFromEnvironment(), QApplication::arguments());
        mivo::quitOnTerminationSignals(
            [&application] { application.requestTermination(mivo::AppDelegate::QuitSource::signal); });
        application.start();
        exitCode = QApplication::exec();
        if (application.delegate().quitBeforeInitialLoad() &&
            application.composition().store().loadState() == mivo::RuleStore::LoadState::loading) {
            // The load's reading and decoding cannot be stopped, and tearing down would wait
            // for the workers that run them. Nothing is left to save: the process ends here,
            // as after a kill, which the storage's atomic writes are made to survive.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(exitCode);
        }
    }
    return exitCode;
}
