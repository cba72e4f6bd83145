#include "../files/filesystem_action_test_support.h"
#include "actions/files/workspace_item_requests.h"
#include "actions/web/open_url_action_handler.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"

#include <QJsonDocument>

namespace mivo {
namespace {

using namespace test;

class OpenURLActionTest : public ::testing::Test {
public:
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    RuleComponentCatalog catalog{{}, clock};
    CancellationSource cancellation;
    QTemporaryDir dir;
    OpenURLActionHandler handler{workspace, clock};

    FilesystemRunEnd openURL(const QString& text, std::optional<RuleComponentValue> openWith = std::nullopt) {
        RuleComponentValue::Dictionary values{{QStringLiteral("url"), RuleComponentValue::string(text)}};
        if (openWith) {
            values.emplace(QStringLiteral("openWith"), *openWith);
        }
        return runHandler(*this, handler, std::move(values));
    }
};

TEST_F(OpenURLActionTest, TheRequestIsDescribedNeverShown) {
    workspace.setDefaultApplication(QStringLiteral("https"),
                                    {QStringLiteral("Browser"), QStringLiteral("org.example.Browser"), {}});
    workspace.setDefaultApplication(QStringLiteral("notes"),
                                    {QStringLiteral("Notes"), QStringLiteral("org.example.Notes"), {}});
    struct Case {
        QString text;
        const char* scheme;
        qint64 length;
        bool host, query, fragment;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  https://example.org/a?q=secret#part \n"), "https", 35, true, true, true},
        {QStringLiteral("notes:open/today"), "notes", 16, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A value that is no application means the default one.
        const FilesystemRunEnd end = openURL(c.text, RuleComponentValue::string(QStringLiteral("Browser")));
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("url_open_request_accepted"));
        const RuleLoggerDetails& details = end.result->logDetails;
        EXPECT_EQ(logged(details, QStringLiteral("request")),
                  V::object({{QStringLiteral("openWith"), V::string(QStringLiteral("default"))},
                             {QStringLiteral("scheme"), V::string(QString::fromLatin1(c.scheme))},
                             {QStringLiteral("urlLength"), V::integer(c.length)},
                             {QStringLiteral("hasHost"), V::boolean(c.host)},
                             {QStringLiteral("hasQuery"), V::boolean(c.query)},
                             {QStringLiteral("hasFragment"), V::boolean(c.fragment)}}));
        EXPECT_EQ(logged(details, QStringLiteral("apiLog")),
                  V::string(QStringLiteral("NSWorkspace.open: true")));
        const QByteArray text = QJsonDocument(ruleLoggerDetailsToJson(details)).toJson();
        EXPECT_FALSE(text.contains("example.org") || text.contains("secret") || text.contains("today"))
            << text.constData();
    }
    EXPECT_EQ(workspace.openedWithDefault().first(),
              QUrl(QStringLiteral("https://example.org/a?q=secret#part")));
}

TEST_F(OpenURLActionTest, FailuresNameTheirStep) {
    const QString installed = dir.filePath(QStringLiteral("browser.desktop"));
    QFile(installed).open(QIODevice::WriteOnly);
    const auto chosen = [](const QString& path) {
        return RuleComponentValue::application(
            {QStringLiteral("Browser"), QStringLiteral("org.example.Browser"), path});
    };
    EXPECT_EQ(openURL(QStringLiteral("no scheme here")).code, QStringLiteral("open_url_invalid_url"));
    EXPECT_EQ(openURL(QStringLiteral("https://example.org")).code,
              QStringLiteral("open_url_default_handler_unavailable"));
    const FilesystemRunEnd gone =
        openURL(QStringLiteral("https://example.org"), chosen(dir.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(gone.code, QStringLiteral("open_url_application_unavailable"));
    EXPECT_EQ(gone.message, QStringLiteral("open_url_application_unavailable"));
    EXPECT_EQ(loggedAt(gone.details, QStringLiteral("target.resolved")), V::boolean(false));
    EXPECT_EQ(logged(gone.details, QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_TRUE(workspace.openedPaths().isEmpty());

    // An application and an error together is no acceptance.
    workspace.setOpenAnswer(RunningApplication{7, {}, {}, {}}, QStringLiteral("refused https://example.org"));
    const FilesystemRunEnd rejected = openURL(QStringLiteral("https://example.org"), chosen(installed));
    EXPECT_EQ(rejected.code, QStringLiteral("open_url_request_rejected"));
    EXPECT_EQ(loggedAt(rejected.details, QStringLiteral("apiReturned.returnedApplication")),
              V::boolean(true));
    EXPECT_EQ(
        logged(rejected.details, QStringLiteral("apiLog")),
        V::string(QStringLiteral(
            "NSWorkspace.open(withApplicationAt): error: domain=mivo.workspace code=1 message=redacted")));
    EXPECT_EQ(workspace.openedItems().back(), QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});

    workspace.setOpenAnswer(RunningApplication{7, {}, {}, {}});
    const FilesystemRunEnd accepted = openURL(QStringLiteral("https://example.org"), chosen(installed));
    ASSERT_TRUE(accepted.result);
    EXPECT_EQ(loggedAt(accepted.result->logDetails, QStringLiteral("target.mode")),
              V::string(QStringLiteral("selectedApplication")));
}

} // namespace
} // namespace mivo
