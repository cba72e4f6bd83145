#include "actions/action_handlers.h"
#include "filesystem_action_test_support.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_platform.h"

namespace mivo {
namespace {

using namespace test;

class FilesystemMutationPipelineTest : public ::testing::Test,
                                       public FilesystemActionFixture<SimulatedClock> {};

TEST_F(FilesystemMutationPipelineTest, EachOperationAnswersItsOwnKey) {
    const std::vector<std::pair<Operation, const char*>> keys{
        {Operation::createFolder, "action.folder.create"},
        {Operation::createFile, "action.file.create"},
        {Operation::moveFileOrFolder, "action.file.move"},
        {Operation::renameFileOrFolder, "action.file.rename"},
        {Operation::copyFile, "action.file.copy"},
        {Operation::trashFileOrFolder, "action.file.trash"},
    };
    for (const auto& [operation, key] : keys) {
        EXPECT_EQ(FilesystemMutationActionHandler(operation, files).componentKey(),
                  RuleComponentKey(QString::fromLatin1(key)));
    }
}

TEST_F(FilesystemMutationPipelineTest, ParametersAreDecodedAndItemsResolvedInOrder) {
    const QString file = write(QStringLiteral("x.txt"), "x");
    const QString folderPath = folder(QStringLiteral("A"));
    ASSERT_TRUE(QFile::link(folderPath, path(QStringLiteral("linkToA"))));
    const QString missing = path(QStringLiteral("missing"));
    RuleTextComposition twoFragments;
    twoFragments.fragments = {{RuleTextFragmentSource::customText, QStringLiteral("a"), std::nullopt},
                              {RuleTextFragmentSource::customText, QStringLiteral("b"), std::nullopt}};
    RuleFileResourceConfiguration variable{RuleFileResourceSource::variable,
                                           {},
                                           RuleVariableReference{RuleVariableReference::Source::common,
                                                                 std::nullopt, std::nullopt,
                                                                 QStringLiteral("common.nothing")},
                                           true};

    RuleTextComposition variableName;
    variableName.fragments = {{RuleTextFragmentSource::variable, {}, variable.variable}};

    struct Case {
        const char* label;
        Operation operation;
        RuleComponentValue::Dictionary values;
        const char* code;
        const char* parameter = "";
        V policyDetail = V::null();
    };
    const std::vector<Case> cases{
        {"use-existing is for creating only",
         Operation::moveFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(missing)},
          {QStringLiteral("destinationFolder"), selected(missing)},
          {QStringLiteral("nameConflict"), policy("use-existing")}},
         "action_invalid_parameter_type",
         "nameConflict"},
        {"no policy, no default",
         Operation::renameFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(file)},
          {QStringLiteral("newName"), typedName(QStringLiteral("y"))}},
         "action_invalid_parameter_type",
         "nameConflict"},
        {"two fragments",
         Operation::createFile,
         {{QStringLiteral("parentFolder"), selected(folderPath)},
          {QStringLiteral("name"), twoFragments.componentValue()},
          {QStringLiteral("nameConflict"), policy("stop-with-error")}},
         "action_missing_parameter",
         "name"},
        {"the first missing parameter is named",
         Operation::createFolder,
         {},
         "action_missing_parameter",
         "parentFolder"},
        {"a folder is no file to copy",
         Operation::copyFile,
         {{QStringLiteral("file"), selected(folderPath)},
          {QStringLiteral("destinationFolder"), selected(folderPath)},
          {QStringLiteral("nameConflict"), policy("stop-with-error")}},
         "filesystem_resource_type_mismatch",
         "",
         V::string(QStringLiteral("stop-with-error"))},
        {"a file is no parent folder",
         Operation::createFolder,
         {{QStringLiteral("parentFolder"), selected(file)},
          {QStringLiteral("name"), typedName(QStringLiteral("n"))},
          {QStringLiteral("nameConflict"), policy("use-existing")}},
         "filesystem_resource_type_mismatch",
         "",
         V::string(QStringLiteral("use-existing"))},
        {"a link to a folder is refused before the destination is looked at",
         Operation::moveFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(path(QStringLiteral("linkToA")))},
          {QStringLiteral("destinationFolder"), selected(missing)},
          {QStringLiteral("nameConflict"), policy("use-numbered-name")}},
         "filesystem_symbolic_link_unsupported",
         "",
         V::string(QStringLiteral("use-numbered-name"))},
        {"a missing destination",
         Operation::copyFile,
         {{QStringLiteral("file"), selected(file)},
          {QStringLiteral("destinationFolder"), selected(missing)},
          {QStringLiteral("nameConflict"), policy("stop-with-error")}},
         "filesystem_resource_unavailable",
         "",
         V::string(QStringLiteral("stop-with-error"))},
        {"one variable alone is a name, here one that cannot be read",
         Operation::createFolder,
         {{QStringLiteral("parentFolder"), selected(folderPath)},
          {QStringLiteral("name"), variableName.componentValue()},
          {QStringLiteral("nameConflict"), policy("use-numbered-name")}},
         "filesystem_name_resolution_failed",
         "",
         V::string(QStringLiteral("use-numbered-name"))},
        {"trash has no policy",
         Operation::trashFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(missing)}},
         "filesystem_resource_unavailable"},
        {"a variable no resolver can read",
         Operation::trashFileOrFolder,
         {{QStringLiteral("fileOrFolder"), variable.componentValue()}},
         "filesystem_resource_variable_unavailable"},
    };
    for (const Case& c : cases) {
        const FilesystemRunEnd end = run(c.operation, c.values);
        EXPECT_EQ(end.code, QString::fromLatin1(c.code)) << c.label;
        EXPECT_EQ(end.parameter, QString::fromLatin1(c.parameter)) << c.label;
        if (!end.details.empty()) {
            RuleLoggerDetails details = end.details;
            if (details.erase(QStringLiteral("sourceError")) == 1) {
                EXPECT_EQ(end.code, QStringLiteral("filesystem_name_resolution_failed")) << c.label;
            }
            // Nothing was called or checked before these failures.
            EXPECT_EQ(
                details,
                (RuleLoggerDetails{
                    {QStringLiteral("operation"), V::string(filesystemMutationOperationLogName(c.operation))},
                    {QStringLiteral("resourceKind"), V::null()},
                    {QStringLiteral("nameConflictPolicy"), c.policyDetail},
                    {QStringLiteral("apiCalled"), V::boolean(false)},
                    {QStringLiteral("apiReturned"), apiReturned("not_called", "not_called")},
                    {QStringLiteral("verification"),
                     V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_started"))}})},
                }))
                << c.label;
        }
    }
    // Nothing was touched.
    EXPECT_EQ(names(dir.path()),
              (QStringList{QStringLiteral("A"), QStringLiteral("linkToA"), QStringLiteral("x.txt")}));
    EXPECT_EQ(
        files->count(Call::moveItem) + files->count(Call::createFile) + files->count(Call::createFolder), 0);
}

TEST_F(FilesystemMutationPipelineTest, APathThroughALinkedFolderIsAccepted) {
    write(QStringLiteral("A/x.txt"), "x");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("A")), path(QStringLiteral("linkToA"))));
    const FilesystemRunEnd end =
        run(Operation::renameFileOrFolder,
            {{QStringLiteral("fileOrFolder"), selected(path(QStringLiteral("linkToA/x.txt")))},
             {QStringLiteral("newName"), typedName(QStringLiteral("y.txt"))},
             {QStringLiteral("nameConflict"), policy("stop-with-error")}});
    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    EXPECT_EQ(read(path(QStringLiteral("A/y.txt"))), "x");
}

TEST_F(FilesystemMutationPipelineTest, EveryFailureNamesThePathItCouldNotUse) {
    const QString file = write(QStringLiteral("x.txt"), "x");
    const QString folderPath = folder(QStringLiteral("A"));
    write(QStringLiteral("A/x.txt"), "taken");
    const QString missing = path(QStringLiteral("missing.txt"));
    const QString missingFolder = path(QStringLiteral("gone"));
    const RuleComponentValue stop = policy("stop-with-error");
    struct Case {
        const char* label;
        Operation operation;
        RuleComponentValue::Dictionary values;
        const char* code;
        QString message;
    };
    const std::vector<Case> cases{
        {"a missing file to move",
         Operation::moveFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(missing)},
          {QStringLiteral("destinationFolder"), selected(folderPath)},
          {QStringLiteral("nameConflict"), stop}},
         "filesystem_resource_unavailable",
         QStringLiteral("The original file or folder could not be found: ") + missing},
        {"a missing destination",
         Operation::moveFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(file)},
          {QStringLiteral("destinationFolder"), selected(missingFolder)},
          {QStringLiteral("nameConflict"), stop}},
         "filesystem_resource_unavailable",
         QStringLiteral("The original file or folder could not be found: ") + missingFolder},
        {"a relative path, as typed",
         Operation::trashFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(QStringLiteral(" notes.txt "))}},
         "filesystem_resource_unavailable",
         QStringLiteral("The original file or folder could not be found: notes.txt")},
        {"a folder is no file to copy",
         Operation::copyFile,
         {{QStringLiteral("file"), selected(folderPath)},
          {QStringLiteral("destinationFolder"), selected(folderPath)},
          {QStringLiteral("nameConflict"), stop}},
         "filesystem_resource_type_mismatch",
         QStringLiteral("The file or folder operation failed: ") + folderPath},
        {"a taken name in the destination",
         Operation::moveFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(file)},
          {QStringLiteral("destinationFolder"), selected(folderPath)},
          {QStringLiteral("nameConflict"), stop}},
         "filesystem_destination_exists",
         QStringLiteral("A file or folder with that name already exists: ") +
             path(QStringLiteral("A/x.txt"))},
        {"an invalid new name, about the item",
         Operation::renameFileOrFolder,
         {{QStringLiteral("fileOrFolder"), selected(file)},
          {QStringLiteral("newName"), typedName(QStringLiteral("a/b"))},
          {QStringLiteral("nameConflict"), stop}},
         "filesystem_name_invalid",
         QStringLiteral("The file or folder operation failed: ") + file},
    };
    for (const Case& c : cases) {
        const FilesystemRunEnd end = run(c.operation, c.values);
        EXPECT_EQ(end.code, QString::fromLatin1(c.code)) << c.label;
        EXPECT_EQ(end.message, c.message) << c.label;
        // The sentence names the path; the log details still hold none.
        const QByteArray details = QJsonDocument(ruleLoggerDetailsToJson(end.details)).toJson();
        EXPECT_FALSE(details.contains(dir.path().toUtf8())) << c.label << details.constData();
    }
    EXPECT_EQ(read(path(QStringLiteral("A/x.txt"))), "taken");
    EXPECT_EQ(read(file), "x");
}

TEST_F(FilesystemMutationPipelineTest, MessagesFollowTheCode) {
    const std::vector<std::pair<const char*, const char*>> messages{
        {"filesystem_resource_unavailable", "The original file or folder could not be found."},
        {"filesystem_destination_exists", "A file or folder with that name already exists."},
        {"filesystem_name_collision_limit", "An available numbered name could not be found."},
        {"create_file_failed", "The file could not be created."},
        {"create_file_existing_item_type_mismatch", "A folder with that name already exists."},
        {"create_file_verification_failed", "The created file could not be verified."},
        {"create_folder_failed", "The file or folder operation failed."},
        {"create_folder_existing_item_type_mismatch", "The file or folder operation failed."},
    };
    for (const auto& [code, message] : messages) {
        EXPECT_EQ(
            FilesystemMutationActionError::base(QString::fromLatin1(code), Operation::createFile).message(),
            QString::fromLatin1(message));
    }
}

TEST_F(FilesystemMutationPipelineTest, TheApplicationRegistersEveryFileActionOnTheRealFileSystem) {
    SimulatedPlatform sim;
    const auto handlers = makeActionHandlers(sim.platform);
    const auto handlerOf = [&](Operation operation) -> RuleActionRegistry::Handler {
        const auto found = std::find_if(handlers.begin(), handlers.end(), [&](const auto& handler) {
            return handler->componentKey() == filesystemMutationComponentKey(operation);
        });
        return found == handlers.end() ? nullptr : *found;
    };
    for (const Operation operation :
         {Operation::createFolder, Operation::createFile, Operation::moveFileOrFolder,
          Operation::renameFileOrFolder, Operation::copyFile, Operation::trashFileOrFolder}) {
        EXPECT_TRUE(handlerOf(operation)) << filesystemMutationOperationLogName(operation).toStdString();
    }
    const QString source = write(QStringLiteral("x.txt"), "x");
    RuleActionContext context{.catalog = catalog};
    context.configuration = RuleTypedConfiguration{
        {{QStringLiteral("file"), selected(source)},
         {QStringLiteral("destinationFolder"), selected(folder(QStringLiteral("copies")))},
         {QStringLiteral("nameConflict"), policy("stop-with-error")}}};
    const RuleActionExecutionResult result =
        runTask(handlerOf(Operation::copyFile)->execute(context), 10000ms);
    EXPECT_EQ(result.outcome.reason().code, QStringLiteral("file_copied"));
    EXPECT_EQ(read(path(QStringLiteral("copies/x.txt"))), "x");
}

} // namespace
} // namespace mivo
