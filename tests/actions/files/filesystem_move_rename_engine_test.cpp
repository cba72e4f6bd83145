#include "filesystem_action_test_support.h"
#include "platform/sim/simulated_clock.h"

#include <cerrno>

namespace mivo {
namespace {

using namespace test;

class FilesystemMoveRenameTest : public ::testing::Test, public FilesystemActionFixture<SimulatedClock> {
protected:
    FilesystemRunEnd move(const QString& source, const QString& destination,
                          const char* conflict = "stop-with-error") {
        return run(Operation::moveFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(source)},
                                                 {QStringLiteral("destinationFolder"), selected(destination)},
                                                 {QStringLiteral("nameConflict"), policy(conflict)}});
    }
    FilesystemRunEnd rename(const QString& source, const QString& name,
                            const char* conflict = "stop-with-error") {
        return run(Operation::renameFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(source)},
                                                   {QStringLiteral("newName"), typedName(name)},
                                                   {QStringLiteral("nameConflict"), policy(conflict)}});
    }
    static QString code(const FilesystemRunEnd& end) {
        return end.result ? end.result->outcome.reason().code
                          : end.code.value_or(QStringLiteral("<cancelled>"));
    }
    static V api(const FilesystemRunEnd& end) {
        return end.result ? loggedAt(end.result->logDetails, QStringLiteral("apiReturned.api")) : V::null();
    }
};

TEST_F(FilesystemMoveRenameTest, AFolderIsTheSameOnlyAsTheSameItemOnDisk) {
    // Names that differ in case or accents are other folders here: the file moves.
    const std::vector<std::pair<QString, QString>> siblings{
        {QStringLiteral("cafe"), QStringLiteral("caf\u00e9")},
        {QStringLiteral("A"), QStringLiteral("a")},
    };
    for (const auto& [from, to] : siblings) {
        const QString source = write(from + QStringLiteral("/x.txt"), "x");
        const QString destination = folder(to);
        const FilesystemRunEnd end = move(source, destination);
        ASSERT_EQ(code(end), QStringLiteral("filesystem_item_moved")) << to.toStdString();
        EXPECT_EQ(api(end), V::string(QStringLiteral("/bin/mv")));
        EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.move-file-or-folder.resource")),
                  RuleComponentValue::string(destination + QStringLiteral("/x.txt")));
        EXPECT_EQ(names(destination), QStringList{QStringLiteral("x.txt")});
        EXPECT_TRUE(names(path(from)).isEmpty());
    }
    // The folder that holds the file, by any path, is where it already is.
    const QString source = write(QStringLiteral("B/y.txt"), "y");
    ASSERT_TRUE(QFile::link(dir.path(), path(QStringLiteral("root"))));
    for (const QString& destination : {path(QStringLiteral("B")), path(QStringLiteral("root/B"))}) {
        const FilesystemRunEnd end = move(source, destination);
        ASSERT_EQ(code(end), QStringLiteral("filesystem_item_already_in_destination"));
        EXPECT_EQ(api(end), V::string(QStringLiteral("not_called")));
        EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.move-file-or-folder.resource")),
                  RuleComponentValue::string(source));
    }
    // Two moves, each to its temporary name and on to its final one; none for the file in place.
    EXPECT_EQ(files->count(Call::moveItem), 4);
}

TEST_F(FilesystemMoveRenameTest, MovesFollowThePolicyAndNeverIntoThemselves) {
    folder(QStringLiteral("Tree/Inner"));
    const QString source = write(QStringLiteral("x.txt"), "mine");
    write(QStringLiteral("Dest/x.txt"), "theirs");

    EXPECT_EQ(code(move(path(QStringLiteral("Tree")), path(QStringLiteral("Tree")))),
              QStringLiteral("move_folder_destination_is_descendant"));
    EXPECT_EQ(code(move(path(QStringLiteral("Tree")), path(QStringLiteral("Tree/Inner")))),
              QStringLiteral("move_folder_destination_is_descendant"));
    const FilesystemRunEnd refused = move(source, path(QStringLiteral("Dest")));
    EXPECT_EQ(code(refused), QStringLiteral("filesystem_destination_exists"));
    EXPECT_EQ(files->count(Call::moveItem), 0);

    const FilesystemRunEnd numbered = move(source, path(QStringLiteral("Dest")), "use-numbered-name");
    EXPECT_EQ(code(numbered), QStringLiteral("filesystem_item_moved"));
    EXPECT_EQ(read(path(QStringLiteral("Dest/x (1).txt"))), "mine");
    EXPECT_EQ(read(path(QStringLiteral("Dest/x.txt"))), "theirs");
    EXPECT_EQ(names(path(QStringLiteral("Dest"))),
              (QStringList{QStringLiteral("x (1).txt"), QStringLiteral("x.txt")}));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Tree/Inner"))).isDir());
}

TEST_F(FilesystemMoveRenameTest, FailedStepsLeaveTheItemAtItsSource) {
    const QString source = write(QStringLiteral("x.txt"), "x");
    const QString destination = folder(QStringLiteral("Dest"));
    struct Case {
        const char* label;
        std::function<void()> fault;
        const char* code;
        bool sourceError = true;
    };
    const std::vector<Case> cases{
        {"the move to the temporary name", [this] { files->failWith(Call::moveItem, EACCES, 1); },
         "move_file_or_folder_failed"},
        {"the final move, moved back", [this] { files->failWith(Call::moveItem, EIO, 2); },
         "move_file_or_folder_finalize_failed"},
        {"the final move and the move back",
         [this] {
             files->failWith(Call::moveItem, EIO, 2);
             files->failWith(Call::moveItem, EIO, 3);
         },
         "move_file_or_folder_finalize_recovery_failed"},
    };
    for (const Case& c : cases) {
        files = std::make_shared<FaultyFileSystem>(
            std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts)));
        c.fault();
        const FilesystemRunEnd end = move(source, destination);
        EXPECT_EQ(code(end), QString::fromLatin1(c.code)) << c.label;
        EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.domain")),
                  V::string(QStringLiteral("POSIX")))
            << c.label;
        if (QByteArray(c.code) == "move_file_or_folder_finalize_recovery_failed") {
            // The item waits under its temporary name.
            const QStringList left = names(destination);
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(left.front().startsWith(QStringLiteral(".mivo-file-operation-")));
            EXPECT_EQ(read(destination + u'/' + left.front()), "x");
        } else {
            EXPECT_EQ(read(source), "x") << c.label;
            EXPECT_TRUE(names(destination).isEmpty()) << c.label;
        }
    }
}

TEST_F(FilesystemMoveRenameTest, RenamesTakeTheRightRoad) {
    const QString report = write(QStringLiteral("Docs/report.txt"), "r");
    write(QStringLiteral("Docs/summary.txt"), "s");
    struct Case {
        const char* name;
        const char* policy;
        const char* code;
        const char* api;
        const char* result;
    };
    const std::vector<Case> cases{
        {"report.txt", "stop-with-error", "filesystem_item_name_unchanged", "not_called", "report.txt"},
        {"summary.txt", "stop-with-error", "filesystem_destination_exists", nullptr, nullptr},
        {"summary.txt", "use-numbered-name", "filesystem_item_renamed", "FileManager.moveItem",
         "summary (1).txt"},
        {"Report.txt", "stop-with-error", "filesystem_item_renamed", "FileManager.moveItem", "Report.txt"},
    };
    QString current = report;
    for (const Case& c : cases) {
        const FilesystemRunEnd end = rename(current, QString::fromLatin1(c.name), c.policy);
        EXPECT_EQ(code(end), QString::fromLatin1(c.code)) << c.name;
        if (c.result) {
            EXPECT_EQ(api(end), V::string(QString::fromLatin1(c.api))) << c.name;
            current = path(QStringLiteral("Docs/") + QString::fromLatin1(c.result));
            EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.rename-file-or-folder.resource")),
                      RuleComponentValue::string(current));
            EXPECT_EQ(read(current), "r") << c.name;
        }
    }
    EXPECT_EQ(names(path(QStringLiteral("Docs"))),
              (QStringList{QStringLiteral("Report.txt"), QStringLiteral("summary.txt")}));
}

TEST_F(FilesystemMoveRenameTest, ACaseFoldingFolderRenamesThroughATemporaryName) {
    const QString report = write(QStringLiteral("Fold/report.txt"), "r");
    files->foldCase(path(QStringLiteral("Fold")));
    const FilesystemRunEnd end = rename(report, QStringLiteral("Report.txt"));
    EXPECT_EQ(code(end), QStringLiteral("filesystem_item_renamed"));
    EXPECT_EQ(api(end), V::string(QStringLiteral("/bin/mv")));
    EXPECT_EQ(names(path(QStringLiteral("Fold"))), QStringList{QStringLiteral("Report.txt")});
    EXPECT_EQ(files->count(Call::moveItem), 2);

    // Beside another Report.txt, the taken name stops the rename.
    write(QStringLiteral("Plain/report.txt"), "mine");
    write(QStringLiteral("Plain/Report.txt"), "theirs");
    EXPECT_EQ(code(rename(path(QStringLiteral("Plain/report.txt")), QStringLiteral("Report.txt"))),
              QStringLiteral("filesystem_destination_exists"));
    EXPECT_EQ(read(path(QStringLiteral("Plain/report.txt"))), "mine");
}

TEST_F(FilesystemMoveRenameTest, RenamesThatCannotFinishLeaveTheItemWhereItCanBeFound) {
    struct Case {
        const char* label;
        bool folds;
        std::function<void(FaultyFileSystem&)> fault;
        const char* code; // or "cancelled"
        const char* left; // the name the item ends under, "" for the temporary one
    };
    const std::vector<Case> cases{
        {"cancelled under the temporary name", true,
         [this](FaultyFileSystem& f) { f.cancelDuring(Call::moveItem, &cancellation, 1); }, "cancelled",
         "report.txt"},
        {"the final move fails", true, [](FaultyFileSystem& f) { f.failWith(Call::moveItem, EIO, 2); },
         "rename_file_or_folder_failed", "report.txt"},
        {"the final move and the move back fail", true,
         [](FaultyFileSystem& f) {
             f.failWith(Call::moveItem, EIO, 2);
             f.failWith(Call::moveItem, EIO, 3);
         },
         "rename_file_or_folder_recovery_failed", ""},
        {"a direct rename fails", false, [](FaultyFileSystem& f) { f.failWith(Call::moveItem, EACCES, 1); },
         "rename_file_or_folder_failed", "report.txt"},
    };
    int round = 0;
    for (const Case& c : cases) {
        const QString folderName = QStringLiteral("Docs%1").arg(++round);
        const QString report = write(folderName + QStringLiteral("/report.txt"), "r");
        files = std::make_shared<FaultyFileSystem>(
            std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts)));
        if (c.folds) {
            files->foldCase(path(folderName));
        }
        c.fault(*files);
        const FilesystemRunEnd end = rename(report, QStringLiteral("Report.txt"));
        EXPECT_EQ(end.cancelled ? QStringLiteral("cancelled") : code(end), QString::fromLatin1(c.code))
            << c.label;
        if (!end.cancelled) {
            EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.code")),
                      V::integer(c.folds ? EIO : EACCES))
                << c.label;
        }
        const QStringList left = names(path(folderName));
        ASSERT_EQ(left.size(), 1) << c.label;
        if (*c.left) {
            EXPECT_EQ(left.front(), QString::fromLatin1(c.left)) << c.label;
        } else {
            EXPECT_TRUE(left.front().startsWith(QStringLiteral(".mivo-file-operation-"))) << c.label;
        }
        cancellation = CancellationSource();
    }
}

TEST_F(FilesystemMoveRenameTest, AFolderRelationshipThatCannotBeReadStopsTheMove) {
    folder(QStringLiteral("Tree"));
    files->failWith(Call::folderContainsOrIs, EACCES);
    const FilesystemRunEnd end = move(path(QStringLiteral("Tree")), folder(QStringLiteral("Dest")));
    EXPECT_EQ(code(end), QStringLiteral("move_folder_relationship_check_failed"));
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.code")), V::integer(EACCES));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Tree"))).isDir());
}

TEST_F(FilesystemMoveRenameTest, AFailedProcessStepIsLoggedWithoutItsOutput) {
    const QString source = write(QStringLiteral("x.txt"), "x");
    const QString destination = folder(QStringLiteral("Dest"));
    files->failWith(Call::moveItem, EXDEV);
    files->failWith(Call::copyTree, 0);
    const FilesystemRunEnd end = move(source, destination);
    EXPECT_EQ(code(end), QStringLiteral("move_file_or_folder_failed"));
    EXPECT_EQ(logged(end.details, QStringLiteral("apiCalled")), V::boolean(true));
    EXPECT_EQ(logged(end.details, QStringLiteral("apiReturned")),
              V::object({{QStringLiteral("api"), V::string(QStringLiteral("/bin/mv"))},
                         {QStringLiteral("terminationStatus"), V::integer(1)},
                         {QStringLiteral("terminationReason"), V::string(QStringLiteral("exit"))},
                         {QStringLiteral("stderrLength"), V::integer(42)},
                         {QStringLiteral("stderrRedacted"), V::boolean(true)}}));
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("not_started")));
    EXPECT_EQ(read(source), "x");
    EXPECT_TRUE(names(destination).isEmpty());
}

} // namespace
} // namespace mivo
