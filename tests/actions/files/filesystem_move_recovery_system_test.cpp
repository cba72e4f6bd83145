#include "filesystem_action_test_support.h"
#include "platform/linux/system_clock.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

using namespace test;
using Fixture = FilesystemActionFixture<SystemClock>;

/// Every file of a tree by its relative path, with its content; a link as "-> target".
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> entries;
    QDirIterator items(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QString item = items.next();
        const QFileInfo info(item);
        const QString relative = QDir(root).relativeFilePath(item);
        if (info.isSymLink()) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(item).constData(), target, sizeof target);
            entries[relative] = "-> " + QByteArray(target, length < 0 ? 0 : length);
        } else if (info.isFile()) {
            entries[relative] = Fixture::read(item);
        }
    }
    return entries;
}

quint64 deviceOf(const QString& path) {
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_dev) : 0;
}

bool hasTemporaryItem(const QString& folder) {
    const QStringList names = Fixture::names(folder);
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.startsWith(QStringLiteral(".mivo-file-operation-"));
    });
}

/// A folder with a nested folder and a relative link inside.
void makeProject(const Fixture& f) {
    f.write(QStringLiteral("project/a.txt"), "a");
    f.write(QStringLiteral("project/nested/b.txt"), "b");
    f.write(QStringLiteral("project/nested/deeper/c.txt"), QByteArray(100000, 'c'));
    ASSERT_TRUE(QFile::link(QStringLiteral("nested/b.txt"), f.path(QStringLiteral("project/link"))));
}

FilesystemRunEnd moveProject(Fixture& f, const QString& destination,
                             const char* conflict = "stop-with-error") {
    return f.run(Operation::moveFileOrFolder,
                 {{QStringLiteral("fileOrFolder"), selected(f.path(QStringLiteral("project")))},
                  {QStringLiteral("destinationFolder"), selected(destination)},
                  {QStringLiteral("nameConflict"), policy(conflict)}});
}

TEST(FilesystemMoveRecoverySystemTest, AMoveToAnotherFileSystemNeverLeavesTheOnlyCopyPartial) {
    QTemporaryDir probe;
    if (deviceOf(probe.path()) == deviceOf(QStringLiteral("/dev/shm")) ||
        deviceOf(QStringLiteral("/dev/shm")) == 0) {
        GTEST_SKIP() << "/tmp and /dev/shm are one file system here: no second file system to move to";
    }
    enum class Ends { moved, sourceKept, destinationKept };
    struct Case {
        const char* label;
        std::function<void(Fixture&)> fault;
        const char* code; // an outcome code, a failure's code, or "cancelled"
        Ends ends;
    };
    const std::vector<Case> cases{
        {"no fault", [](Fixture&) {}, "filesystem_item_moved", Ends::moved},
        {"the copy breaks off", [](Fixture& f) { f.files->failHalfway(Call::copyTree, EIO); },
         "move_file_or_folder_failed", Ends::sourceKept},
        {"cancelled during the copy",
         [](Fixture& f) { f.files->cancelDuring(Call::copyTree, &f.cancellation); }, "cancelled",
         Ends::sourceKept},
        {"cancelled before the final name",
         [](Fixture& f) { f.files->after(Call::copyTree, [&f] { f.cancellation.cancel(); }); }, "cancelled",
         Ends::sourceKept},
        {"the final move fails", [](Fixture& f) { f.files->failWith(Call::moveItem, EIO, 2); },
         "move_file_or_folder_finalize_failed", Ends::sourceKept},
        {"cancelled at the final move",
         [](Fixture& f) { f.files->cancelDuring(Call::moveItem, &f.cancellation, 2); },
         "filesystem_item_moved", Ends::moved},
        {"the source removal stops halfway",
         [](Fixture& f) { f.files->failHalfway(Call::removeTree, EACCES); },
         "move_file_or_folder_verification_failed", Ends::destinationKept},
    };
    for (const Case& c : cases) {
        Fixture f;
        QTemporaryDir shm(QStringLiteral("/dev/shm/mivo-test-XXXXXX"));
        ASSERT_TRUE(shm.isValid());
        makeProject(f);
        const std::map<QString, QByteArray> original = snapshot(f.path(QStringLiteral("project")));
        c.fault(f);

        const FilesystemRunEnd end = moveProject(f, shm.path());
        const QString code = end.cancelled ? QStringLiteral("cancelled")
                             : end.result  ? end.result->outcome.reason().code
                                           : end.code.value_or(QString());
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.label;
        const QString arrived = shm.filePath(QStringLiteral("project"));
        switch (c.ends) {
        case Ends::moved:
            EXPECT_EQ(snapshot(arrived), original) << c.label;
            EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("project")))) << c.label;
            EXPECT_TRUE(QFileInfo(arrived + QStringLiteral("/link")).isSymLink()) << c.label;
            break;
        case Ends::sourceKept:
            EXPECT_EQ(snapshot(f.path(QStringLiteral("project"))), original) << c.label;
            EXPECT_TRUE(Fixture::names(shm.path()).isEmpty()) << c.label;
            break;
        case Ends::destinationKept:
            EXPECT_EQ(snapshot(arrived), original) << c.label;
            break;
        }
        EXPECT_FALSE(hasTemporaryItem(shm.path())) << c.label;
        EXPECT_FALSE(hasTemporaryItem(f.dir.path())) << c.label;
    }
}

TEST(FilesystemMoveRecoverySystemTest, CancellingAWholeTreeCopyEndsTheCopyAndKeepsTheSource) {
    QTemporaryDir probe;
    if (deviceOf(probe.path()) == deviceOf(QStringLiteral("/dev/shm")) ||
        deviceOf(QStringLiteral("/dev/shm")) == 0) {
        GTEST_SKIP() << "/tmp and /dev/shm are one file system here: no second file system to move to";
    }
    Fixture f;
    QTemporaryDir shm(QStringLiteral("/dev/shm/mivo-test-XXXXXX"));
    for (int folder = 0; folder < 30; ++folder) {
        for (int file = 0; file < 100; ++file) {
            f.write(QStringLiteral("project/%1/%2.txt").arg(folder).arg(file), QByteArray(1024, 'x'));
        }
    }
    const std::map<QString, QByteArray> original = snapshot(f.path(QStringLiteral("project")));
    // The user stops the run once the copy has begun to arrive; however far "cp" got by then, it
    // is ended and its partial copy removed.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (hasTemporaryItem(shm.path())) {
            f.cancellation.cancel();
            watch.stop();
        }
    });
    f.files->before(Call::copyTree, [&] { watch.start(); });

    const FilesystemRunEnd end = moveProject(f, shm.path());
    EXPECT_TRUE(end.cancelled);
    EXPECT_EQ(snapshot(f.path(QStringLiteral("project"))), original);
    EXPECT_TRUE(Fixture::names(shm.path()).isEmpty());
}

TEST(FilesystemMoveRecoverySystemTest, AMoveWithinOneFileSystemGoesBackWhenItCannotFinish) {
    struct Case {
        const char* label;
        std::function<void(Fixture&)> fault;
        const char* code;
    };
    const std::vector<Case> cases{
        {"cancelled after the rename",
         [](Fixture& f) { f.files->cancelDuring(Call::moveItem, &f.cancellation, 1); }, "cancelled"},
        {"a new x.txt before the final move",
         [](Fixture& f) {
             f.files->before(
                 Call::moveItem, [&f] { f.write(QStringLiteral("dest/x.txt"), "theirs"); }, 2);
         },
         "filesystem_destination_exists"},
    };
    for (const Case& c : cases) {
        Fixture f;
        const QString source = f.write(QStringLiteral("x.txt"), "mine");
        const QString destination = f.folder(QStringLiteral("dest"));
        c.fault(f);
        const FilesystemRunEnd end =
            f.run(Operation::moveFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(source)},
                                                {QStringLiteral("destinationFolder"), selected(destination)},
                                                {QStringLiteral("nameConflict"), policy("stop-with-error")}});
        EXPECT_EQ(end.cancelled ? QStringLiteral("cancelled") : end.code.value_or(QString()),
                  QString::fromLatin1(c.code))
            << c.label;
        EXPECT_EQ(Fixture::read(source), "mine") << c.label;
        EXPECT_FALSE(hasTemporaryItem(destination)) << c.label;
        if (!end.cancelled) {
            EXPECT_EQ(logged(end.details, QStringLiteral("nameConflictPolicy")),
                      V::string(QStringLiteral("stop-with-error")));
            EXPECT_EQ(Fixture::read(destination + QStringLiteral("/x.txt")), "theirs");
        }
    }
}

TEST(FilesystemMoveRecoverySystemTest, ARestoreThatFindsItsPathTakenKeepsTheItemUnderItsTemporaryName) {
    Fixture f;
    const QString source = f.write(QStringLiteral("x.txt"), "mine");
    const QString destination = f.folder(QStringLiteral("dest"));
    f.files->cancelDuring(Call::moveItem, &f.cancellation, 1);
    // Someone takes the source's path once the item was checked under its temporary name: the
    // fourth look at an entry is the restore's look at the temporary item.
    f.files->before(
        Call::entryAttributes, [&] { f.write(QStringLiteral("x.txt"), "intruder"); }, 4);
    const FilesystemRunEnd end =
        f.run(Operation::moveFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(source)},
                                            {QStringLiteral("destinationFolder"), selected(destination)},
                                            {QStringLiteral("nameConflict"), policy("use-numbered-name")}});
    EXPECT_EQ(end.code, QStringLiteral("move_file_or_folder_cancellation_recovery_failed"));
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.type")),
              V::string(QStringLiteral("mivo::FilesystemMutationActionError")));
    EXPECT_EQ(Fixture::read(source), "intruder");
    const QStringList left = Fixture::names(destination);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.front().startsWith(QStringLiteral(".mivo-file-operation-")));
    EXPECT_EQ(Fixture::read(destination + u'/' + left.front()), "mine");
}

TEST(FilesystemMoveRecoverySystemTest, TheCopyIsNamedInTheNoteOfTheTemporaryItFills) {
    // So that a start made while a copy left by a killed Mivo still runs can end it first.
    SystemClock clock;
    SimulatedScriptHost scripts{clock};
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("Temporaries"));
    LocalFileSystem files(std::make_shared<RuleActionProcessRunner>(clock, scripts),
                          LocalFileSystem::Folders{QString(), records});
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Large enough that the copy still runs when its writer is noted, also on a loaded machine:
    // a copy that has ended by then leaves nothing to name.
    const QByteArray chunk(1 << 20, 'w');
    for (int i = 0; i < 128; ++i) {
        file.write(chunk);
    }
    file.close();
    const QString temporary = dir.filePath(QStringLiteral(".mivo-file-operation-") +
                                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());

    const QString note = runTask(files.noteTemporary(temporary, source));
    ASSERT_FALSE(note.isEmpty());
    const RuleActionProcessResult copied = runTask(files.copyFile(source, temporary, {}));
    EXPECT_EQ(copied.terminationStatus, 0);
    const QJsonObject writer =
        QJsonDocument::fromJson(Fixture::read(records + u'/' + note)).object().value("writer").toObject();
    EXPECT_EQ(writer.value("pid").toInteger(), copied.processIdentifier);
    EXPECT_GT(writer.value("startTicks").toInteger(), 0);

    runTask(files.forgetTemporary(note));
    EXPECT_TRUE(Fixture::names(records).isEmpty());
}

} // namespace
} // namespace mivo
