#include "../flow/flow_action_test_support.h"
#include "actions/files/workspace_item_action_handlers.h"
#include "actions/files/workspace_item_requests.h"
#include "filesystem_action_test_support.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/definitions/parameter_requirements.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QJsonDocument>

namespace mivo {
namespace {

using namespace test;

RuleComponentValue application(const RuleApplicationReference& reference) {
    RuleOpenApplicationConfiguration configuration;
    configuration.source = RuleOpenApplicationSource::selectedApplication;
    configuration.application = reference;
    return configuration.componentValue();
}

class WorkspaceItemActionsTest : public ::testing::Test {
public:
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    RuleComponentCatalog catalog{{}, clock};
    CancellationSource cancellation;
    QTemporaryDir dir;
    OpenFileOrFolderActionHandler opener{workspace, clock};
    RevealFileOrFolderActionHandler revealer{workspace};

    QString file(const QString& name) {
        QFile created(dir.filePath(name));
        EXPECT_TRUE(created.open(QIODevice::WriteOnly));
        return created.fileName();
    }

    FilesystemRunEnd open(const QString& path, RuleComponentValue openWith = {}) {
        RuleComponentValue::Dictionary values{{QStringLiteral("fileOrFolder"), selected(path)}};
        if (!openWith.isNull()) {
            values.emplace(QStringLiteral("openWith"), std::move(openWith));
        }
        return runHandler(*this, opener, std::move(values));
    }
    FilesystemRunEnd reveal(const QString& path) {
        return runHandler(*this, revealer, {{QStringLiteral("fileOrFolder"), selected(path)}});
    }
};

TEST_F(WorkspaceItemActionsTest, RevealIsIssuedWhenTheFileManagerOrTheOpenerTakesIt) {
    const QString notes = file(QStringLiteral("notes.txt"));
    struct Case {
        QString path;
        const char* kind;
    };
    for (const Case& c : {Case{notes, "file"}, Case{dir.path(), "folder"}}) {
        const FilesystemRunEnd end = reveal(c.path);
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        const RuleLoggerDetails& details = end.result->logDetails;
        EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("file_reveal_request_issued"));
        EXPECT_EQ(loggedAt(details, QStringLiteral("request.resourceKind")),
                  V::string(QString::fromLatin1(c.kind)));
        EXPECT_EQ(
            logged(details, QStringLiteral("verification")),
            V::object({{QStringLiteral("status"), V::string(QStringLiteral("request_issued"))},
                       {QStringLiteral("finderSelection"), V::string(QStringLiteral("not_verifiable"))}}));
        EXPECT_EQ(logged(details, QStringLiteral("apiLog")),
                  V::string(QStringLiteral("NSWorkspace.activateFileViewerSelecting: void")));
        EXPECT_EQ(workspace.fileManagerRequests().back().path, c.path);
    }
    EXPECT_EQ(loggedAt(reveal(notes).result->logDetails, QStringLiteral("resource")),
              V::object({{QStringLiteral("resolved"), V::boolean(true)},
                         {QStringLiteral("source"), V::string(QStringLiteral("selected"))},
                         {QStringLiteral("kind"), V::string(QStringLiteral("file"))},
                         {QStringLiteral("nameLength"), V::integer(9)},
                         {QStringLiteral("hasExtension"), V::boolean(true)}}));

    workspace.setRevealReply({false, WorkspaceItemRequest::revealWithOpener});
    const FilesystemRunEnd failed = reveal(notes);
    EXPECT_EQ(failed.code, QStringLiteral("reveal_file_request_failed"));
    EXPECT_EQ(failed.message, QStringLiteral("The file manager could not show the item: ") + notes);
    EXPECT_EQ(loggedAt(failed.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("request_failed")));
}

TEST_F(WorkspaceItemActionsTest, UnresolvedItemsFailBeforeAnyRequest) {
    const FilesystemRunEnd missing = reveal(dir.filePath(QStringLiteral("gone.txt")));
    EXPECT_EQ(missing.code, QStringLiteral("reveal_file_resource_unavailable"));
    EXPECT_EQ(missing.message, QStringLiteral("The file or folder could not be found: ") +
                                   dir.filePath(QStringLiteral("gone.txt")));
    EXPECT_EQ(loggedAt(missing.details, QStringLiteral("resource.resolved")), V::boolean(false));
    EXPECT_EQ(loggedAt(missing.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("pending")));
    EXPECT_EQ(logged(missing.details, QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(logged(missing.details, QStringLiteral("request")), V::null());
    const FilesystemRunEnd unknownVariable = runHandler(
        *this, revealer,
        {{QStringLiteral("fileOrFolder"), fileVariable(QStringLiteral("common.nothing-like-it"))}});
    EXPECT_EQ(unknownVariable.code, QStringLiteral("reveal_file_resource_variable_unavailable"));
    EXPECT_EQ(unknownVariable.message, QStringLiteral("reveal_file_resource_variable_unavailable"));
    EXPECT_EQ(loggedAt(unknownVariable.details, QStringLiteral("resource")),
              V::object({{QStringLiteral("resolved"), V::boolean(false)},
                         {QStringLiteral("source"), V::string(QStringLiteral("variable"))}}));
    EXPECT_EQ(
        runHandler(*this, opener,
                   {{QStringLiteral("fileOrFolder"), fileVariable(QStringLiteral("common.nothing-like-it"))}})
            .code,
        QStringLiteral("open_file_resource_variable_unavailable"));
    const FilesystemRunEnd empty = reveal(QStringLiteral("  "));
    EXPECT_EQ(empty.code, QStringLiteral("action_missing_parameter"));
    EXPECT_EQ(empty.parameter, QStringLiteral("fileOrFolder"));

    const FilesystemRunEnd notOpened = open(dir.filePath(QStringLiteral("gone.txt")));
    EXPECT_EQ(notOpened.code, QStringLiteral("open_file_resource_unavailable"));
    EXPECT_EQ(loggedAt(notOpened.details, QStringLiteral("target")),
              V::object({{QStringLiteral("resolved"), V::boolean(false)},
                         {QStringLiteral("mode"), V::string(QStringLiteral("unknown"))}}));
    EXPECT_TRUE(workspace.fileManagerRequests().isEmpty());
    EXPECT_TRUE(workspace.openedWithDefault().isEmpty());
}

TEST_F(WorkspaceItemActionsTest, ADefaultOpenNeedsAHandlerAndItsAcceptance) {
    const QString notes = file(QStringLiteral("notes.txt"));
    const FilesystemRunEnd unclaimed = open(notes);
    EXPECT_EQ(unclaimed.code, QStringLiteral("open_file_default_handler_unavailable"));
    EXPECT_EQ(unclaimed.message, QStringLiteral("No application is set to open this item: ") + notes);
    EXPECT_EQ(logged(unclaimed.details, QStringLiteral("apiCalled")), V::boolean(false));

    workspace.setDefaultApplication(QStringLiteral("text/plain"),
                                    {QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), {}});
    workspace.setDefaultApplication(QStringLiteral("inode/directory"),
                                    {QStringLiteral("Files"), QStringLiteral("org.example.Files"), {}});
    for (const auto& [path, name] : {std::pair{notes, "Editor"}, std::pair{dir.path(), "Files"}}) {
        const FilesystemRunEnd end = open(path);
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("file_open_request_accepted"));
        EXPECT_EQ(loggedAt(end.result->logDetails, QStringLiteral("target.applicationName")),
                  V::string(QString::fromLatin1(name)));
        EXPECT_EQ(logged(end.result->logDetails, QStringLiteral("apiLog")),
                  V::string(QStringLiteral("NSWorkspace.open: true")));
        EXPECT_EQ(loggedAt(end.result->logDetails, QStringLiteral("request.openWith")),
                  V::string(QStringLiteral("default")));
    }
    EXPECT_EQ(workspace.openedWithDefault().size(), 2);

    workspace.setDefaultOpenAccepted(false);
    const FilesystemRunEnd rejected = open(notes);
    EXPECT_EQ(rejected.code, QStringLiteral("open_file_request_rejected"));
    EXPECT_EQ(loggedAt(rejected.details, QStringLiteral("apiReturned.accepted")), V::boolean(false));
    EXPECT_EQ(loggedAt(rejected.details, QStringLiteral("verification.status")),
              V::string(QStringLiteral("request_rejected")));
}

TEST_F(WorkspaceItemActionsTest, AChosenApplicationGetsTheItemAndAnswersWithItsProcess) {
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString editorPath = file(QStringLiteral("editor.desktop"));
    workspace.setOpenAnswer(
        RunningApplication{42, QStringLiteral("editor"), editorPath, QStringLiteral("Editor")});
    const RuleApplicationReference editor{QStringLiteral("Editor"), QStringLiteral("editor"), editorPath};
    const FilesystemRunEnd end = open(notes, application(editor));
    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    const RuleLoggerDetails& details = end.result->logDetails;
    EXPECT_EQ(logged(details, QStringLiteral("apiLog")),
              V::string(QStringLiteral("NSWorkspace.open(withApplicationAt): pid=42")));
    EXPECT_EQ(loggedAt(details, QStringLiteral("apiReturned.processID")), V::integer(42));
    EXPECT_EQ(loggedAt(details, QStringLiteral("target.resolved")), V::boolean(true));
    EXPECT_EQ(workspace.openedPaths().back(), editorPath);
    EXPECT_EQ(workspace.openedItems().back(), QList<QUrl>{QUrl::fromLocalFile(notes)});

    // A path that names nothing wins over an identifier the workspace knows.
    workspace.setApplicationPath(QStringLiteral("editor"), editorPath);
    const FilesystemRunEnd deleted =
        open(notes, application({QStringLiteral("Editor"), QStringLiteral("editor"),
                                 dir.filePath(QStringLiteral("gone.desktop"))}));
    EXPECT_EQ(deleted.code, QStringLiteral("open_file_application_unavailable"));

    workspace.setOpenAnswer(RunningApplication{42, {}, {}, {}},
                            QStringLiteral("cannot open /home/user/secret.txt"));
    const FilesystemRunEnd failed = open(notes, application(editor));
    EXPECT_EQ(failed.code, QStringLiteral("open_file_request_rejected"));
    const QByteArray logged = QJsonDocument(ruleLoggerDetailsToJson(failed.details)).toJson();
    EXPECT_FALSE(logged.contains("secret")) << logged.constData();
    EXPECT_TRUE(logged.contains("message=redacted")) << logged.constData();

    workspace.setOpenNeverAnswers();
    const qsizetype opened = workspace.openedPaths().size();
    TaskProbe<RuleActionExecutionResult> waiting(opener.execute(RuleActionContext{
        .configuration = RuleTypedConfiguration{{{QStringLiteral("fileOrFolder"), selected(notes)},
                                                 {QStringLiteral("openWith"), application(editor)}}},
        .catalog = catalog}));
    ASSERT_TRUE(test::detail::spinUntil([&] { return workspace.openedPaths().size() > opened; }, 5000ms));
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(test::detail::spinUntil([&] { return waiting.done(); }, 5000ms));
    EXPECT_TRUE(waiting.threw<RuleWorkspaceOpenTimeout>());
}

TEST_F(WorkspaceItemActionsTest, AnApplicationVariableOpensWithItsApplicationButNeverWithTheDefaultMarker) {
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString editorPath = file(QStringLiteral("editor.desktop"));
    workspace.setOpenAnswer(
        RunningApplication{42, QStringLiteral("editor"), editorPath, QStringLiteral("Editor")});
    workspace.setDefaultApplication(QStringLiteral("text/plain"),
                                    {QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), {}});
    const RuleComponentCatalog builtIn{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    const auto common = std::make_shared<QHash<QString, RuleComponentValue>>();
    RuleOpenApplicationConfiguration fromVariable;
    fromVariable.source = RuleOpenApplicationSource::variable;
    fromVariable.variable = commonReference("common.frontmost-application");
    struct Case {
        const char* name;
        RuleApplicationReference held;
        std::optional<QString> code; // none: opened with the held application
    };
    const std::vector<Case> cases{
        {"an application", {QStringLiteral("Editor"), QStringLiteral("editor"), editorPath}, std::nullopt},
        {"the open-URL default marker",
         {QStringLiteral("Default Application"), openURLDefaultApplicationBundleIdentifier(), std::nullopt},
         QStringLiteral("open_file_application_variable_unavailable")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common->insert(QStringLiteral("common.frontmost-application"),
                       RuleComponentValue::application(c.held));
        const qsizetype opened = workspace.openedPaths().size();
        const FilesystemRunEnd end =
            runHandlerIn(flowContext(builtIn, "action.file.open",
                                     {{QStringLiteral("fileOrFolder"), selected(notes)},
                                      {QStringLiteral("openWith"), fromVariable.componentValue()}},
                                     common),
                         opener);
        if (c.code) {
            EXPECT_EQ(end.code, *c.code);
            EXPECT_EQ(loggedAt(end.details, QStringLiteral("target.mode")),
                      V::string(QStringLiteral("variable")));
            EXPECT_EQ(workspace.openedPaths().size(), opened);
        } else {
            ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
            EXPECT_EQ(workspace.openedPaths().back(), editorPath);
        }
    }
    EXPECT_TRUE(workspace.openedWithDefault().isEmpty());
}

} // namespace
} // namespace mivo
