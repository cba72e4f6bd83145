#include "filesystem_action_test_support.h"
#include "platform/sim/simulated_clock.h"

#include <QJsonDocument>
#include <cerrno>

namespace mivo {
namespace {

using namespace test;

class FilesystemCreateTest : public ::testing::Test, public FilesystemActionFixture<SimulatedClock> {
protected:
    FilesystemRunEnd create(Operation operation, const QString& name,
                            const char* conflict = "stop-with-error",
                            std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        return run(operation,
                   {{QStringLiteral("parentFolder"), selected(dir.path())},
                    {QStringLiteral("name"), typedName(name)},
                    {QStringLiteral("nameConflict"), policy(conflict)}},
                   limit);
    }
};

TEST_F(FilesystemCreateTest, NamesAreTrimmedAndChecked) {
    const QString longest = QString(251, u'A') + QStringLiteral(".txt");
    struct Case {
        QString name;
        std::optional<QString> created; // none: "filesystem_name_invalid"
    };
    const std::vector<Case> cases{
        {QStringLiteral("  Notes \n"), QStringLiteral("Notes")},
        {longest, longest},
        {QString(126, QChar(0xE9)) + QStringLiteral("abc"),
         QString(126, QChar(0xE9)) + QStringLiteral("abc")},
        {QStringLiteral(" \t "), std::nullopt},
        {QStringLiteral("a/b"), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
        {QString(252, u'A') + QStringLiteral(".txt"), std::nullopt},
        {QString(128, QChar(0xE9)), std::nullopt},
    };
    for (const Case& c : cases) {
        const FilesystemRunEnd end = create(Operation::createFile, c.name);
        if (c.created) {
            ASSERT_TRUE(end.result) << c.name.toStdString() << " "
                                    << end.code.value_or(QString()).toStdString();
            EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.create-file.file")),
                      RuleComponentValue::string(path(*c.created)));
            EXPECT_TRUE(QFileInfo(path(*c.created)).isFile());
        } else {
            EXPECT_EQ(end.code, QStringLiteral("filesystem_name_invalid")) << c.name.toStdString();
            EXPECT_EQ(logged(end.details, QStringLiteral("nameConflictPolicy")),
                      V::string(QStringLiteral("stop-with-error")));
        }
    }
}

TEST_F(FilesystemCreateTest, ANumberedFileComesAfterTheNumbersTaken) {
    write(QStringLiteral("Notes.txt"), "taken");
    write(QStringLiteral("Notes (1).txt"), "taken");
    const FilesystemRunEnd end =
        create(Operation::createFile, QStringLiteral("Notes.txt"), "use-numbered-name");
    ASSERT_TRUE(end.result);
    EXPECT_EQ(end.result->outputs, (RuleComponentValue::Dictionary{
                                       {QStringLiteral("action.create-file.file"),
                                        RuleComponentValue::string(path(QStringLiteral("Notes (2).txt")))}}));
    EXPECT_EQ(end.result->outcome, RuleActionOutcome::succeeded({QStringLiteral("file_created"), {}}));
    EXPECT_EQ(end.result->logDetails,
              (RuleLoggerDetails{
                  {QStringLiteral("operation"), V::string(QStringLiteral("createFile"))},
                  {QStringLiteral("resourceKind"), V::string(QStringLiteral("file"))},
                  {QStringLiteral("nameConflictPolicy"), V::string(QStringLiteral("use-numbered-name"))},
                  {QStringLiteral("apiCalled"), V::boolean(true)},
                  {QStringLiteral("apiReturned"), apiReturned("Data.write.withoutOverwriting", "success")},
                  {QStringLiteral("verification"),
                   V::object({{QStringLiteral("status"), V::string(QStringLiteral("destination_exists"))}})},
              }));
    EXPECT_EQ(read(path(QStringLiteral("Notes (2).txt"))), QByteArray());
    EXPECT_EQ(read(path(QStringLiteral("Notes.txt"))), "taken");
}

TEST_F(FilesystemCreateTest, ATakenNameFollowsThePolicyAndTheKindFound) {
    folder(QStringLiteral("Reports"));
    write(QStringLiteral("Plain"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Plain")), path(QStringLiteral("FileLink"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Reports")), path(QStringLiteral("FolderLink"))));
    struct Case {
        Operation operation;
        const char* name;
        const char* policy;
        const char* code; // an outcome code, or a failure's code
        const char* output = nullptr;
        const char* message = "The file or folder operation failed.";
    };
    const std::vector<Case> cases{
        {Operation::createFolder, "Reports", "stop-with-error", "filesystem_destination_exists", nullptr,
         "A file or folder with that name already exists."},
        {Operation::createFolder, "Reports", "use-numbered-name", "folder_created", "Reports (1)"},
        {Operation::createFolder, "Reports", "use-existing", "folder_already_exists", "Reports"},
        {Operation::createFolder, "Plain", "use-existing", "create_folder_existing_item_type_mismatch"},
        {Operation::createFile, "Reports", "use-existing", "create_file_existing_item_type_mismatch", nullptr,
         "A folder with that name already exists."},
        {Operation::createFile, "Reports", "stop-with-error", "create_file_existing_item_type_mismatch",
         nullptr, "A folder with that name already exists."},
        {Operation::createFile, "Plain", "use-existing", "file_already_exists", "Plain"},
        {Operation::createFile, "FileLink", "use-existing", "filesystem_symbolic_link_unsupported"},
        {Operation::createFile, "FileLink", "stop-with-error", "filesystem_symbolic_link_unsupported"},
        {Operation::createFolder, "FolderLink", "use-existing", "filesystem_symbolic_link_unsupported"},
        {Operation::createFolder, "FolderLink", "stop-with-error", "filesystem_destination_exists", nullptr,
         "A file or folder with that name already exists."},
    };
    for (const Case& c : cases) {
        const QString label = QStringLiteral("%1 %2 %3").arg(int(c.operation)).arg(c.name, c.policy);
        const FilesystemRunEnd end = create(c.operation, QString::fromLatin1(c.name), c.policy);
        if (c.output) {
            ASSERT_TRUE(end.result) << label.toStdString() << " "
                                    << end.code.value_or(QString()).toStdString();
            EXPECT_EQ(end.result->outcome.reason().code, QString::fromLatin1(c.code)) << label.toStdString();
            EXPECT_EQ(end.result->outputs.begin()->second,
                      RuleComponentValue::string(path(QString::fromLatin1(c.output))));
            if (QByteArray(c.code).endsWith("already_exists")) {
                EXPECT_EQ(logged(end.result->logDetails, QStringLiteral("apiReturned")),
                          apiReturned("not_called", "not_called"));
                EXPECT_EQ(loggedAt(end.result->logDetails, QStringLiteral("verification.status")),
                          V::string(c.operation == Operation::createFolder
                                        ? QStringLiteral("existing_folder")
                                        : QStringLiteral("existing_file")));
            }
        } else {
            EXPECT_EQ(end.code, QString::fromLatin1(c.code)) << label.toStdString();
            // The sentence names the candidate it could not use.
            EXPECT_EQ(end.message, QString::fromLatin1(c.message).chopped(1) + QStringLiteral(": ") +
                                       path(QString::fromLatin1(c.name)))
                << label.toStdString();
            EXPECT_EQ(logged(end.details, QStringLiteral("nameConflictPolicy")),
                      V::string(QString::fromLatin1(c.policy)));
        }
    }
    EXPECT_EQ(names(dir.path()),
              (QStringList{QStringLiteral("FileLink"), QStringLiteral("FolderLink"), QStringLiteral("Plain"),
                           QStringLiteral("Reports"), QStringLiteral("Reports (1)")}));
}

TEST_F(FilesystemCreateTest, ANameTakenBetweenTheLookAndTheAttemptIsJudgedAgain) {
    files->before(Call::createFolder, [this] { write(QStringLiteral("Raced")); });
    EXPECT_EQ(create(Operation::createFolder, QStringLiteral("Raced"), "use-existing").code,
              QStringLiteral("create_folder_existing_item_type_mismatch"));
    files->before(Call::createFile, [this] { folder(QStringLiteral("RacedFile")); });
    EXPECT_EQ(create(Operation::createFile, QStringLiteral("RacedFile"), "use-existing").code,
              QStringLiteral("create_file_existing_item_type_mismatch"));
    // Written to between the creation and the check: the file stays, unverified.
    files->after(
        Call::createFile, [this] { write(QStringLiteral("Busy.txt"), "someone else"); }, 2);
    EXPECT_EQ(create(Operation::createFile, QStringLiteral("Busy.txt")).code,
              QStringLiteral("create_file_verification_failed"));
    EXPECT_EQ(read(path(QStringLiteral("Busy.txt"))), "someone else");
}

TEST_F(FilesystemCreateTest, AFailedCreationLogsTheErrnoAndNoPath) {
    files->failWith(Call::createFile, EACCES);
    const FilesystemRunEnd file = create(Operation::createFile, QStringLiteral("Denied.txt"));
    EXPECT_EQ(file.code, QStringLiteral("create_file_failed"));
    EXPECT_EQ(file.message,
              QStringLiteral("The file could not be created: ") + path(QStringLiteral("Denied.txt")));
    EXPECT_EQ(logged(file.details, QStringLiteral("sourceError")),
              V::object({
                  {QStringLiteral("type"), V::string(QStringLiteral("mivo::StorageFileError"))},
                  {QStringLiteral("domain"), V::string(QStringLiteral("POSIX"))},
                  {QStringLiteral("code"), V::integer(13)},
                  {QStringLiteral("message"),
                   V::string(QStringLiteral(
                       "The filesystem operation failed. Source messages may contain a path."))},
                  {QStringLiteral("details"),
                   V::object({{QStringLiteral("sourceMessageRedacted"), V::boolean(true)}})},
              }));
    EXPECT_EQ(logged(file.details, QStringLiteral("apiCalled")), V::boolean(false));
    const QByteArray logged = QJsonDocument(ruleLoggerDetailsToJson(file.details)).toJson();
    EXPECT_FALSE(logged.contains(dir.path().toUtf8())) << logged.constData();
    EXPECT_FALSE(logged.contains("Denied")) << logged.constData();

    files->failWith(Call::createFolder, EACCES);
    const FilesystemRunEnd folderEnd = create(Operation::createFolder, QStringLiteral("Denied"));
    EXPECT_EQ(folderEnd.code, QStringLiteral("create_folder_failed"));
    EXPECT_EQ(folderEnd.message,
              QStringLiteral("The file or folder operation failed: ") + path(QStringLiteral("Denied")));
    EXPECT_TRUE(names(dir.path()).isEmpty());
}

TEST_F(FilesystemCreateTest, TenThousandTakenNamesEndTheSearch) {
    files->failWith(Call::createFile, EEXIST, 0);
    // Ten thousand attempts take seconds under the sanitizers, and several times that on a
    // loaded machine.
    const FilesystemRunEnd end = create(Operation::createFile, QStringLiteral("Full.txt"),
                                        "use-numbered-name", std::chrono::milliseconds(180000));
    EXPECT_EQ(end.code, QStringLiteral("filesystem_name_collision_limit"));
    EXPECT_EQ(end.message, QStringLiteral("An available numbered name could not be found: ") +
                               path(QStringLiteral("Full.txt")));
    EXPECT_EQ(logged(end.details, QStringLiteral("nameConflictPolicy")),
              V::string(QStringLiteral("use-numbered-name")));
    EXPECT_EQ(files->count(Call::createFile), 10000);
}

TEST_F(FilesystemCreateTest, ARunCancelledBeforeAnAttemptCreatesNothing) {
    files->before(Call::itemAttributes, [this] { cancellation.cancel(); });
    EXPECT_TRUE(create(Operation::createFolder, QStringLiteral("Never")).cancelled);
    EXPECT_TRUE(names(dir.path()).isEmpty());
}

} // namespace
} // namespace mivo
