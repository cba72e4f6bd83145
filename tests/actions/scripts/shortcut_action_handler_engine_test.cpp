#include "actions/action_handlers.h"
#include "actions/scripts/shortcut_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/process/rule_action_process_runner.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_platform.h"
#include "platform/sim/simulated_script_host.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/translation_shortcut_check.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Operation = RuleShortcutActionOperation;
using Request = ShortcutRunRequest;

const QString kResult = QStringLiteral("action.run-shortcut.result");

/// Both handlers on the simulated script host and clock, with result files in a temporary
/// private folder.
class ShortcutActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    NotificationHub hub;
    RuleShortcutCatalog shortcuts{scripts, clock, hub};
    RuleComponentCatalog catalog{{}, clock};
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("private"));
    std::shared_ptr<RuleActionProcessRunner> runner =
        std::make_shared<RuleActionProcessRunner>(clock, scripts);
    ShortcutActionHandler runHandler{Operation::run, runner, shortcuts, folder};
    ShortcutActionHandler editHandler{Operation::edit, runner, shortcuts, folder};

    void SetUp() override {
        scripts.setShortcutNames({QStringLiteral("Make Notes"), QStringLiteral("Resize")});
        answer(0);
    }

    void answer(int status, QByteArray error = {}) {
        scripts.setRunOutput({QStringLiteral("/usr/bin/shortcuts"), 515, status, QStringLiteral("exit"),
                              QByteArray("ignored"), std::move(error)});
    }

    RuleActionContext contextOf(const QString& name, std::optional<RuleComponentValue> timeout) const {
        RuleActionContext context{.catalog = catalog};
        RuleComponentValue::Dictionary values{{QStringLiteral("shortcut"), RuleComponentValue::string(name)}};
        if (timeout) {
            values.insert_or_assign(QStringLiteral("timeout"), *timeout);
        }
        context.configuration = RuleTypedConfiguration{std::move(values)};
        return context;
    }

    RuleActionExecutionResult
    run(const QString& name, std::optional<RuleComponentValue> timeout = RuleComponentValue::integer(10)) {
        return test::runTask(runHandler.execute(contextOf(name, std::move(timeout))));
    }

    QStringList leftovers() const {
        return QDir(folder).entryList({QStringLiteral("mivo-shortcut-output-*")}, QDir::Files | QDir::Hidden);
    }

    /// The error `execute` throws.
    template <typename Error>
    std::optional<Error> failure(const ShortcutActionHandler& handler, const QString& name,
                                 std::optional<RuleComponentValue> timeout) {
        try {
            test::runTask(handler.execute(contextOf(name, std::move(timeout))));
        } catch (const Error& error) {
            return error;
        }
        ADD_FAILURE() << "nothing of the kind was thrown";
        return std::nullopt;
    }
};

TEST_F(ShortcutActionTest, ARunHandsTheTrimmedNameAndAResultFileAndReadsIt) {
    scripts.setShortcutOutputFile(QByteArray("Résumé\n"));
    const RuleActionExecutionResult result =
        run(QStringLiteral("  Make Notes \n"), RuleComponentValue::integer(30));

    ASSERT_EQ(scripts.runs().size(), 1);
    const Request request = scripts.runs().first().shortcut;
    EXPECT_EQ(request.operation, Request::Operation::run);
    EXPECT_EQ(request.name, QStringLiteral("Make Notes"));
    EXPECT_TRUE(request.inputPath.isEmpty());
    const QRegularExpression expectedPath(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(folder) +
        QStringLiteral(
            "/mivo-shortcut-output-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_TRUE(expectedPath.match(request.outputPath).hasMatch()) << request.outputPath.toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    EXPECT_EQ(result.outputs, (RuleComponentValue::Dictionary{
                                  {kResult, RuleComponentValue::string(QStringLiteral("Résumé\n"))}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("shortcut_completed"), {}}));
    EXPECT_EQ(
        result.logDetails,
        (RuleLoggerDetails{
            {QStringLiteral("operation"), V::string(QStringLiteral("run_shortcut"))},
            {QStringLiteral("target"), V::object({{QStringLiteral("shortcut"), V::string("Make Notes")}})},
            {QStringLiteral("api"), V::string(QStringLiteral("/usr/bin/shortcuts"))},
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("success"))},
            {QStringLiteral("processIdentifier"), V::integer(515)},
            {QStringLiteral("terminationStatus"), V::integer(0)},
            {QStringLiteral("timeoutSeconds"), V::number(30)},
            {QStringLiteral("verification"), V::string(QStringLiteral("shortcut_process_completed"))},
            {QStringLiteral("outputLength"), V::integer(7)},
        }));
    EXPECT_TRUE(leftovers().isEmpty());

    // No file at all is an empty result.
    scripts.setShortcutOutputFile(std::nullopt);
    const RuleActionExecutionResult empty = run(QStringLiteral("Resize"));
    EXPECT_EQ(empty.outputs.at(kResult), RuleComponentValue::string({}));
    EXPECT_EQ(empty.logDetails.at(QStringLiteral("outputLength")), V::integer(0));
}

TEST_F(ShortcutActionTest, AnEditOpensTheShortcutWithinTenSeconds) {
    const RuleActionExecutionResult result =
        test::runTask(editHandler.execute(contextOf(QStringLiteral("Resize"), std::nullopt)));
    ASSERT_EQ(scripts.runs().size(), 1);
    EXPECT_EQ(scripts.runs().first().shortcut,
              (Request{QStringLiteral("Resize"), {}, {}, Request::Operation::view}));
    EXPECT_TRUE(result.outputs.empty());
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("shortcut_edit_requested"), {}}));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("verification")),
              V::string(QStringLiteral("edit_request_accepted_not_verified")));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("timeoutSeconds")), V::number(10));
    EXPECT_FALSE(result.logDetails.contains(QStringLiteral("outputLength")));

    scripts.setRunDuration(20s);
    test::TaskProbe<RuleActionExecutionResult> late(
        editHandler.execute(contextOf(QStringLiteral("Resize"), RuleComponentValue::integer(60))));
    ASSERT_TRUE(test::detail::spinUntil([&] { return scripts.runs().size() == 2; }, 5000ms));
    clock.advance(9999ms);
    EXPECT_FALSE(late.done());
    clock.advance(1ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return late.done(); }, 5000ms));
    EXPECT_TRUE(late.threw<ShortcutActionError>());
}

TEST_F(ShortcutActionTest, FailuresThrowTheirCodesAndDetails) {
    struct Case {
        const char* name;
        const ShortcutActionHandler* handler;
        QString shortcut;
        std::optional<RuleComponentValue> timeout;
        std::function<void()> arrange;
        const char* code;
        const char* message;
        QJsonObject details; // checked member by member
        bool runs;
    };
    const auto target = [](const char* name) {
        return QJsonObject{{QStringLiteral("shortcut"), QString::fromUtf8(name)}};
    };
    const Case cases[] = {
        {"other case",
         &runHandler,
         QStringLiteral("make notes"),
         RuleComponentValue::integer(10),
         {},
         "shortcut_unavailable",
         "The selected Shortcut is no longer available.",
         QJsonObject{{"operation", "run_shortcut"},
                     {"target", target("make notes")},
                     {"apiCalled", false},
                     {"apiReturned", "not_called"}},
         false},
        {"listing failed", &editHandler, QStringLiteral("Resize"), std::nullopt,
         [this] { scripts.setListingFails(true); }, "shortcut_catalog_unavailable",
         "Shortcuts could not be checked.", QJsonObject{{"operation", "edit_shortcut"}, {"apiCalled", false}},
         false},
        {"timeout 0",
         &runHandler,
         QStringLiteral("Resize"),
         RuleComponentValue::integer(0),
         {},
         "shortcut_timeout_invalid",
         "Set a Shortcut timeout from 1 to 86400 seconds.",
         QJsonObject{{"operation", "run_shortcut"}, {"apiReturned", "not_called"}},
         false},
        {"timeout 86401",
         &runHandler,
         QStringLiteral("Resize"),
         RuleComponentValue::integer(86401),
         {},
         "shortcut_timeout_invalid",
         "Set a Shortcut timeout from 1 to 86400 seconds.",
         {},
         false},
        {"timeout 2.5",
         &runHandler,
         QStringLiteral("Resize"),
         RuleComponentValue::number(2.5),
         {},
         "shortcut_timeout_invalid",
         "Set a Shortcut timeout from 1 to 86400 seconds.",
         {},
         false},
        {"no timeout",
         &runHandler,
         QStringLiteral("Resize"),
         std::nullopt,
         {},
         "shortcut_timeout_invalid",
         "Set a Shortcut timeout from 1 to 86400 seconds.",
         {},
         false},
        {"edit with a text timeout",
         &editHandler,
         QStringLiteral("Resize"),
         RuleComponentValue::string(QStringLiteral("10")),
         {},
         "shortcut_timeout_invalid",
         "Set a Shortcut timeout from 1 to 86400 seconds.",
         {},
         false},
        {"exit 1", &runHandler, QStringLiteral("Resize"), RuleComponentValue::integer(10),
         [this] { answer(1, " no such thing\n"); }, "shortcut_command_failed",
         "The Shortcuts command failed with status 1.",
         QJsonObject{{"api", "/usr/bin/shortcuts"},
                     {"apiCalled", true},
                     {"apiReturned", "nonzero_exit"},
                     {"processIdentifier", 515},
                     {"terminationStatus", 1},
                     {"stderrLength", 13}},
         true},
        {"not UTF-8", &runHandler, QStringLiteral("Resize"), RuleComponentValue::integer(10),
         [this] { scripts.setShortcutOutputFile(QByteArray("\xff\xfe")); }, "shortcut_output_not_text",
         "The Shortcut result is not text.",
         QJsonObject{{"apiReturned", "success"}, {"terminationStatus", 0}}, true},
        {"over 1 MiB", &runHandler, QStringLiteral("Resize"), RuleComponentValue::integer(10),
         [this] { scripts.setShortcutOutputFile(QByteArray(1048577, 'a')); }, "shortcut_output_too_large",
         "The Shortcut returned more than 1 MB of text.", QJsonObject{{"outputBytes", 1048577}}, true},
        {"no private folder", &runHandler, QStringLiteral("Resize"), RuleComponentValue::integer(10),
         [this] {
             QDir(folder).removeRecursively();
             QFile(folder).open(QIODevice::WriteOnly);
         },
         "shortcut_process_failed", "The private folder could not be made.",
         QJsonObject{{"apiCalled", false}, {"apiReturned", "error"}}, false},
        {"unsupported host", &runHandler, QStringLiteral("Resize"), RuleComponentValue::integer(10),
         [this] {
             scripts.setRunError(std::make_exception_ptr(
                 ScriptHostUnsupportedError(ScriptHostUnsupportedError::Kind::shortcuts)));
         },
         "shortcut_process_failed", "Shortcuts are not available on this system.",
         QJsonObject{{"api", "/usr/bin/shortcuts"}, {"apiCalled", false}, {"apiReturned", "error"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.setListingFails(false);
        scripts.setRunError(nullptr);
        if (QFileInfo(folder).isFile()) {
            QFile::remove(folder);
        }
        scripts.setShortcutOutputFile(std::nullopt);
        answer(0);
        if (c.arrange) {
            c.arrange();
        }
        const qsizetype before = scripts.runs().size();
        const auto error = failure<ShortcutActionError>(*c.handler, c.shortcut, c.timeout);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromUtf8(c.code));
        EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(error->details().value(QStringLiteral("errorCode")).toString(), QString::fromUtf8(c.code));
        EXPECT_EQ(error->details().value(QStringLiteral("errorMessage")).toString(),
                  QString::fromUtf8(c.message));
        for (auto it = c.details.begin(); it != c.details.end(); ++it) {
            EXPECT_EQ(error->details().value(it.key()), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(scripts.runs().size(), before + (c.runs ? 1 : 0));
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(ShortcutActionTest, ABlankNameThrowsBeforeAnyListing) {
    for (const ShortcutActionHandler* handler : {&runHandler, &editHandler}) {
        const auto error = failure<RuleActionExecutionError>(*handler, QStringLiteral("  \n"),
                                                             RuleComponentValue::integer(10));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("action_missing_parameter"));
        EXPECT_EQ(error->name(), QStringLiteral("shortcut"));
        EXPECT_EQ(error->componentKey(), handler->componentKey());
    }
    EXPECT_EQ(scripts.listingCount(), 0);
}

TEST_F(ShortcutActionTest, ARunPastItsTimeoutIsStoppedAndLeavesNoFile) {
    scripts.setShortcutOutputFile(QByteArray("half"));
    scripts.setRunDuration(60s);
    const auto catching =
        [](QCoro::Task<RuleActionExecutionResult> task) -> QCoro::Task<std::optional<ShortcutActionError>> {
        try {
            co_await std::move(task);
        } catch (const ShortcutActionError& error) {
            co_return error;
        }
        co_return std::nullopt;
    };
    test::TaskProbe<std::optional<ShortcutActionError>> late(
        catching(runHandler.execute(contextOf(QStringLiteral("Resize"), RuleComponentValue::integer(3)))));
    ASSERT_TRUE(test::detail::spinUntil([&] { return scripts.runs().size() == 1; }, 5000ms));
    EXPECT_EQ(leftovers().size(), 1);
    clock.advance(2999ms);
    EXPECT_FALSE(late.done());
    clock.advance(1ms);
    ASSERT_TRUE(test::detail::spinUntil([&] { return late.done(); }, 5000ms));
    ASSERT_FALSE(late.failed());
    ASSERT_TRUE(late.value());
    const ShortcutActionError& error = *late.value();
    EXPECT_EQ(error.code(), QStringLiteral("shortcut_process_failed"));
    EXPECT_EQ(error.message(), QStringLiteral("The process exceeded its timeout."));
    EXPECT_EQ(error.details().value(QStringLiteral("apiCalled")), QJsonValue(true));
    EXPECT_EQ(
        error.details().value(QStringLiteral("processError")).toObject().value(QStringLiteral("stableCode")),
        QJsonValue(QStringLiteral("action_process_timeout")));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST(ScriptActionRegistration, TheShortcutActionsComeWithTheApplicationsShortcutServices) {
    SimulatedPlatform sim;
    RuleShortcutCatalog shortcuts{sim.scripts, sim.clock, sim.hub};
    TranslationShortcutCheck translation{sim.scripts, sim.clock, QStringList{}};
    const auto keysOf = [](const QList<RuleActionRegistry::Handler>& handlers) {
        QStringList keys;
        for (const auto& handler : handlers) {
            keys.append(handler->componentKey().rawValue());
        }
        return keys;
    };
    const QStringList bare = keysOf(makeActionHandlers(sim.platform));
    EXPECT_TRUE(bare.contains(QStringLiteral("action.run-apple-script")));
    EXPECT_FALSE(bare.contains(QStringLiteral("action.run-shortcut")));
    const QStringList full = keysOf(
        makeActionHandlers(sim.platform, {}, {.shortcuts = &shortcuts, .translationShortcut = &translation}));
    for (const char* key : {"action.run-apple-script", "action.run-shortcut", "action.edit-shortcut",
                            "action.text.translate"}) {
        EXPECT_EQ(full.count(QString::fromLatin1(key)), 1) << key;
    }
}

} // namespace
} // namespace mivo
