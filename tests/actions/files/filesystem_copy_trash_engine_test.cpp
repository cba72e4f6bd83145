#include "filesystem_action_test_support.h"
#include "platform/sim/simulated_clock.h"

#include <QDirIterator>
#include <cerrno>

namespace mivo {
namespace {

using namespace test;

class FilesystemCopyTrashTest : public ::testing::Test, public FilesystemActionFixture<SimulatedClock> {
protected:
    FilesystemRunEnd copy(const QString& source, const QString& destination,
                          const char* conflict = "stop-with-error") {
        return run(Operation::copyFile, {{QStringLiteral("file"), selected(source)},
                                         {QStringLiteral("destinationFolder"), selected(destination)},
                                         {QStringLiteral("nameConflict"), policy(conflict)}});
    }
    FilesystemRunEnd trash(const QString& item) {
        return run(Operation::trashFileOrFolder, {{QStringLiteral("fileOrFolder"), selected(item)}});
    }
};

TEST_F(FilesystemCopyTrashTest, ACopyLandsBesideItsSourceOnlyUnderANumber) {
    const QString source = write(QStringLiteral("A/x.txt"), "content");
    const FilesystemRunEnd refused = copy(source, path(QStringLiteral("A")));
    EXPECT_EQ(refused.code, QStringLiteral("copy_file_destination_is_source"));

    const FilesystemRunEnd numbered = copy(source, path(QStringLiteral("A")), "use-numbered-name");
    ASSERT_TRUE(numbered.result);
    EXPECT_EQ(numbered.result->outcome, RuleActionOutcome::succeeded({QStringLiteral("file_copied"), {}}));
    EXPECT_EQ(numbered.result->outputs.at(QStringLiteral("action.copy-file.file")),
              RuleComponentValue::string(path(QStringLiteral("A/x (1).txt"))));
    EXPECT_EQ(logged(numbered.result->logDetails, QStringLiteral("apiReturned")),
              apiReturned("/bin/cp -c -p", "success"));
    EXPECT_EQ(read(path(QStringLiteral("A/x (1).txt"))), "content");

    // A folder named like the source's but in other letters is another folder.
    const QString other = folder(QStringLiteral("a"));
    EXPECT_TRUE(copy(source, other).result);
    EXPECT_EQ(read(other + QStringLiteral("/x.txt")), "content");

    const QString empty = write(QStringLiteral("empty"));
    EXPECT_TRUE(copy(empty, other).result);
    EXPECT_EQ(QFileInfo(other + QStringLiteral("/empty")).size(), 0);
}

TEST_F(FilesystemCopyTrashTest, AFailedOrCancelledCopyLeavesNoTemporaryItem) {
    const QString source = write(QStringLiteral("x.txt"), "content");
    const QString destination = folder(QStringLiteral("Dest"));

    files->after(Call::copyFile, [&] { write(QStringLiteral("x.txt"), "content grew"); });
    EXPECT_EQ(copy(source, destination).code, QStringLiteral("copy_file_verification_failed"));
    EXPECT_TRUE(names(destination).isEmpty());

    files->failWith(Call::copyFile, 0, 2);
    const FilesystemRunEnd failed = copy(source, destination);
    EXPECT_EQ(failed.code, QStringLiteral("copy_file_failed"));
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("apiReturned.api")),
              V::string(QStringLiteral("/bin/cp")));
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("apiReturned.stderrRedacted")), V::boolean(true));
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("apiReturned.return")), V::null());
    EXPECT_EQ(logged(failed.details, QStringLiteral("apiCalled")), V::boolean(true));
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("not_started")));
    EXPECT_TRUE(names(destination).isEmpty());

    files->failWith(Call::moveItem, EIO, 1);
    const FilesystemRunEnd unfinished = copy(source, destination);
    EXPECT_EQ(unfinished.code, QStringLiteral("copy_file_finalize_failed"));
    EXPECT_EQ(loggedAt(unfinished.details, QStringLiteral("sourceError.code")), V::integer(EIO));
    EXPECT_TRUE(names(destination).isEmpty());

    files->cancelDuring(Call::copyFile, &cancellation, 4);
    EXPECT_TRUE(copy(source, destination).cancelled);
    EXPECT_TRUE(names(destination).isEmpty());
    EXPECT_EQ(read(source), "content grew");
}

TEST_F(FilesystemCopyTrashTest, TrashingMovesTheItemToTheUsersTrash) {
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString item = write(QStringLiteral("Old/notes.txt"), "old");
    const FilesystemRunEnd end = trash(path(QStringLiteral("Old")));
    qputenv("XDG_DATA_HOME", previous);

    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    EXPECT_TRUE(end.result->outputs.empty());
    EXPECT_EQ(end.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("filesystem_item_trashed"), {}}));
    EXPECT_EQ(end.result->logDetails,
              (RuleLoggerDetails{
                  {QStringLiteral("operation"), V::string(QStringLiteral("trashFileOrFolder"))},
                  {QStringLiteral("resourceKind"), V::string(QStringLiteral("folder"))},
                  {QStringLiteral("nameConflictPolicy"), V::null()},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("apiReturned"), apiReturned("FileManager.trashItem", "success")},
                  {QStringLiteral("verification"),
                   V::object({{QStringLiteral("status"), V::string(QStringLiteral("source_absent"))}})},
              }));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(read(data.filePath(QStringLiteral("Trash/files/Old/notes.txt"))), "old");
}

TEST_F(FilesystemCopyTrashTest, ARefusedTrashLeavesTheItem) {
    const QString item = write(QStringLiteral("keep.txt"), "keep");
    files->failWith(Call::trashItem, 0);
    const FilesystemRunEnd end = trash(item);
    EXPECT_EQ(end.code, QStringLiteral("trash_file_or_folder_failed"));
    EXPECT_EQ(logged(end.details, QStringLiteral("nameConflictPolicy")), V::null());
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.type")),
              V::string(QStringLiteral("mivo::FileTrashError")));
    EXPECT_EQ(loggedAt(end.details, QStringLiteral("sourceError.details.sourceMessageRedacted")),
              V::boolean(true));
    EXPECT_EQ(read(item), "keep");
}

} // namespace
} // namespace mivo
