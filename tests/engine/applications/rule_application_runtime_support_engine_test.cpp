#include "engine/applications/rule_application_runtime_support.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

using Value = RuleLoggerLoggedValue;

RunningApplication app(qint64 pid, const char* id, const char* name = nullptr, const char* path = nullptr,
                       ApplicationActivationPolicy policy = ApplicationActivationPolicy::regular) {
    RunningApplication application;
    application.processIdentifier = pid;
    if (id) {
        application.bundleIdentifier = QString::fromUtf8(id);
    }
    if (name) {
        application.localizedName = QString::fromUtf8(name);
    }
    if (path) {
        application.bundlePath = QString::fromUtf8(path);
    }
    application.activationPolicy = policy;
    return application;
}

RuleApplicationReference reference(std::optional<QString> name, std::optional<QString> id,
                                   std::optional<QString> path) {
    return {std::move(name), std::move(id), std::move(path)};
}

QString json(const Value::Array& entries) {
    return QString::fromUtf8(
        QJsonDocument(Value::array(entries).toJson().toArray()).toJson(QJsonDocument::Compact));
}

struct ActivationFixture : ::testing::Test {
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    RuleApplicationRuntimeSupport support{workspace, clock};
    RunningApplication editor =
        app(400, "org.example.Editor", "Editor", "/usr/share/applications/org.example.Editor.desktop");
};

} // namespace

TEST(ApplicationMatching, TheFirstNonEmptyFieldAloneDecides) {
    const RunningApplication editor = app(10, "org.example.Editor", "Editor", "/apps/editor.desktop");
    const RunningApplication noIdentity = app(11, nullptr);
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    struct Case {
        const char* what;
        RuleApplicationReference reference;
        RunningApplication application;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"identifier equal", reference(std::nullopt, u"org.example.Editor"_qs, std::nullopt), editor, true},
        {"identifier differs although name and path match",
         reference(u"Editor"_qs, u"org.example.Other"_qs, u"/apps/editor.desktop"_qs), editor, false},
        {"empty identifier passes to the path", reference(u"Other"_qs, u""_qs, u"/apps/editor.desktop"_qs),
         editor, true},
        {"path differs although the name matches",
         reference(u"Editor"_qs, std::nullopt, u"/apps/other.desktop"_qs), editor, false},
        {"name alone", reference(u"Editor"_qs, std::nullopt, std::nullopt), editor, true},
        {"no case folding", reference(u"editor"_qs, std::nullopt, std::nullopt), editor, false},
        {"no trimming", reference(u"Editor "_qs, std::nullopt, std::nullopt), editor, false},
        {"application without the deciding field",
         reference(std::nullopt, u"org.example.Editor"_qs, std::nullopt), noIdentity, false},
        {"all fields empty", reference(u""_qs, u""_qs, u""_qs), editor, false},
        {"no fields", reference(std::nullopt, std::nullopt, std::nullopt), noIdentity, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleApplicationRuntimeSupport::matchesRunningApplication(c.reference, c.application),
                  c.matches)
            << c.what;
    }
    RunningApplication cafe = app(13, nullptr);
    cafe.localizedName = composed;
    EXPECT_TRUE(RuleApplicationRuntimeSupport::matchesRunningApplication(
        reference(decomposed, std::nullopt, std::nullopt), cafe));
}

TEST(ApplicationLookup, URLsMatchesAndTheInstanceToActOn) {
    SimulatedClock clock;
    SimulatedWorkspace workspace(clock);
    RuleApplicationRuntimeSupport support(workspace, clock);
    workspace.setApplicationPath(u"org.example.Editor"_qs,
                                 u"/usr/share/applications/org.example.Editor.desktop"_qs);

    EXPECT_EQ(
        support.applicationURL(reference(std::nullopt, u"org.example.Editor"_qs, u"/nowhere/x.desktop"_qs)),
        u"/nowhere/x.desktop"_qs)
        << "the path wins, whether or not a file is there";
    EXPECT_EQ(support.applicationURL(reference(std::nullopt, u"org.example.Editor"_qs, u""_qs)),
              u"/usr/share/applications/org.example.Editor.desktop"_qs);
    EXPECT_EQ(support.applicationURL(reference(std::nullopt, std::nullopt, u" "_qs)), u" "_qs)
        << "blank text counts as present";
    EXPECT_EQ(support.applicationURL(reference(std::nullopt, u"org.example.Unknown"_qs, std::nullopt)),
              std::nullopt);
    EXPECT_EQ(support.applicationURL(reference(u"Editor"_qs, std::nullopt, std::nullopt)), std::nullopt);

    workspace.addApplication(app(300, "org.example.Editor", "Editor"));
    workspace.addApplication(
        app(200, "org.example.Editor", "Editor", nullptr, ApplicationActivationPolicy::accessory));
    workspace.addApplication(app(100, "org.example.Other", "Editor"));
    workspace.addApplication(app(350, "org.example.Editor", "Editor"));
    const auto editors =
        support.runningApplicationsMatching(reference(u"Editor"_qs, u"org.example.Editor"_qs, {}));
    ASSERT_EQ(editors.size(), 3);
    EXPECT_EQ(editors[0].processIdentifier, 300) << "in the workspace's order";
    EXPECT_EQ(editors[1].processIdentifier, 200);

    EXPECT_EQ(support.frontmostRunningApplication(editors)->processIdentifier, 300)
        << "the regular instance beats a lower accessory one";
    workspace.setFrontmost(350);
    EXPECT_EQ(support.frontmostRunningApplication(editors)->processIdentifier, 350);
    workspace.setFrontmost(100);
    EXPECT_EQ(support.frontmostRunningApplication({editors[1]})->processIdentifier, 200)
        << "only accessory instances: the lowest of them";
    EXPECT_EQ(support.frontmostRunningApplication({}), std::nullopt);
    EXPECT_TRUE(support.runningApplicationsMatching(reference(u""_qs, u""_qs, u""_qs)).isEmpty());

    // Identifiers compare as signed 32-bit numbers.
    EXPECT_EQ(support.frontmostRunningApplication({app(5, "a"), app(0xFFFFFFFFll, "a")})->processIdentifier,
              0xFFFFFFFFll);
}

TEST(ApplicationLookup, LogDetailsNameTheApplicationButNotItsPath) {
    const RuleLoggerDetails details = RuleApplicationRuntimeSupport::logDetails(u"Editor"_qs, std::nullopt);
    EXPECT_EQ(ruleLoggerDetailsToJson(details),
              QJsonDocument::fromJson(R"({"application":{"bundleID":"","name":"Editor"}})").object());
}

TEST_F(ActivationFixture, AnApplicationActiveAfterTheDirectRequestsReturnsAtOnce) {
    workspace.addApplication(editor);
    test::TaskProbe<RuleApplicationActivationResult> activation(support.activateApplication(editor));
    ASSERT_TRUE(activation.done()) << "no wait when the application is already active";
    const auto& result = activation.value();
    EXPECT_TRUE(result.succeeded);
    EXPECT_TRUE(result.isActive);
    EXPECT_EQ(result.apiLog, "NSApp.yieldActivation: void\nNSRunningApplication.activate: true");
    EXPECT_EQ(json(result.apiReturned), R"([{"api":"NSApp.yieldActivation","returned":"void"},)"
                                        R"({"api":"NSRunningApplication.activate","returned":true}])");
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST_F(ActivationFixture, ActivatingThisProgramMakesOnlyItsOwnCall) {
    const RunningApplication self = app(QCoreApplication::applicationPid(), "app.mivo.Mivo");
    const auto result = test::runTask(support.activateApplication(self));
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.apiLog, "NSApp.activate: void");
    ASSERT_EQ(workspace.requests().size(), 1);
    EXPECT_EQ(workspace.requests()[0].step, ActivationStep::activateSelf);
}

TEST_F(ActivationFixture, ARefusedRequestIsRepeatedWithOptionsAndWaitedFor) {
    workspace.addApplication(editor);
    workspace.setReply(ActivationStep::activate, ActivationReply::refused);
    workspace.setActivationDelay(editor.processIdentifier, 100ms);
    test::TaskProbe<RuleApplicationActivationResult> activation(support.activateApplication(editor));
    clock.advance(80ms);
    EXPECT_FALSE(activation.done());
    clock.advance(40ms);
    ASSERT_TRUE(activation.done());
    EXPECT_TRUE(activation.value().succeeded);
    EXPECT_EQ(activation.value().apiLog, "NSApp.yieldActivation: void\nNSRunningApplication.activate: false\n"
                                         "NSRunningApplication.activate(options:): true");
    EXPECT_TRUE(workspace.openedPaths().isEmpty());
}

TEST_F(ActivationFixture, WhenBothRequestsAreRefusedTheApplicationIsReopenedWithoutAWait) {
    workspace.addApplication(editor);
    workspace.setReply(ActivationStep::activate, ActivationReply::refused);
    workspace.setReply(ActivationStep::activateWithOptions, ActivationReply::refused);
    workspace.setOpenAnswer(app(401, "org.example.Editor", "Editor"));
    test::TaskProbe<RuleApplicationActivationResult> activation(support.activateApplication(editor));
    ASSERT_TRUE(activation.done()) << "the reopened application came forward at once";
    EXPECT_EQ(workspace.openedPaths(), QStringList{*editor.bundlePath});
    const auto& result = activation.value();
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.apiLog, "NSApp.yieldActivation: void\nNSRunningApplication.activate: false\n"
                             "NSRunningApplication.activate(options:): false\n"
                             "NSWorkspace.openApplication: pid=401\n"
                             "NSRunningApplication.activate(workspace): true");
    ASSERT_EQ(result.apiReturned.size(), 5u);
    EXPECT_EQ(json({result.apiReturned[3]}),
              R"([{"api":"NSWorkspace.openApplication","error":null,"returnedApplication":true}])");
    EXPECT_EQ(workspace.requests().back(),
              (SimulatedWorkspace::Request{ActivationStep::activateAfterOpen, 401}));
}

TEST_F(ActivationFixture, AnApplicationThatStaysInactiveWithoutAPathEndsUnsuccessful) {
    RunningApplication pathless = editor;
    pathless.bundlePath.reset();
    workspace.addApplication(pathless);
    workspace.setActivationDelay(pathless.processIdentifier, std::nullopt);
    test::TaskProbe<RuleApplicationActivationResult> activation(support.activateApplication(pathless));
    clock.advance(999ms);
    EXPECT_FALSE(activation.done()) << "50 checks 20 ms apart";
    clock.advance(1ms);
    ASSERT_TRUE(activation.done());
    const auto& result = activation.value();
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.isActive);
    EXPECT_EQ(result.apiLog, "NSApp.yieldActivation: void\nNSRunningApplication.activate: true\n"
                             "NSWorkspace.openApplication: not_called: bundle_url_unavailable");
    EXPECT_EQ(
        json({result.apiReturned.back()}),
        R"([{"api":"NSWorkspace.openApplication","reason":"bundle_url_unavailable","returned":"not_called"}])");
    EXPECT_TRUE(workspace.openedPaths().isEmpty());
}

TEST_F(ActivationFixture, AnOpenThatNeverAnswersStillActivatesTheTargetAndWaits) {
    workspace.addApplication(editor);
    workspace.setActivationDelay(editor.processIdentifier, std::nullopt);
    workspace.setOpenNeverAnswers();
    test::TaskProbe<RuleApplicationActivationResult> activation(support.activateApplication(editor));
    clock.advance(1s);  // the first wait
    clock.advance(10s); // the open times out
    EXPECT_FALSE(activation.done());
    EXPECT_EQ(workspace.requests().back(),
              (SimulatedWorkspace::Request{ActivationStep::activateAfterOpen, 400}));
    clock.advance(1s);
    ASSERT_TRUE(activation.done());
    const auto& result = activation.value();
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.apiLog.endsWith("NSWorkspace.openApplication: nil error:The workspace open request "
                                       "did not return within 10 seconds.\n"
                                       "NSRunningApplication.activate(workspace): true"))
        << result.apiLog.toStdString();
    const Value::Object& open = *result.apiReturned[2].asObject();
    EXPECT_EQ(open.at(u"returnedApplication"_qs), Value::boolean(false));
    EXPECT_EQ(*open.at(u"error"_qs).asObject()->at(u"stableCode"_qs).asString(),
              u"workspace_open_timeout"_qs);
}

TEST_F(ActivationFixture, AnOpenAnsweringWithAnErrorLogsBoth) {
    workspace.addApplication(editor);
    workspace.setReply(ActivationStep::activate, ActivationReply::refused);
    workspace.setReply(ActivationStep::activateWithOptions, ActivationReply::refused);
    workspace.setOpenAnswer(app(402, "org.example.Editor"), u"Already running"_qs);
    const auto result = test::runTask(support.activateApplication(editor));
    EXPECT_TRUE(result.apiLog.contains(u"NSWorkspace.openApplication: pid=402 +error:Already running\n"_qs))
        << result.apiLog.toStdString();
}

TEST_F(ActivationFixture, CancellationEndsTheWaitAndReturnsNothing) {
    workspace.addApplication(editor);
    workspace.setActivationDelay(editor.processIdentifier, std::nullopt);
    CancellationSource source;
    test::TaskProbe<RuleApplicationActivationResult> activation(
        support.activateApplication(editor, source.token()));
    clock.advance(100ms);
    source.cancel();
    ASSERT_TRUE(activation.done());
    EXPECT_TRUE(activation.threw<CancellationError>());
    EXPECT_TRUE(workspace.openedPaths().isEmpty());

    CancellationSource early;
    early.cancel();
    test::TaskProbe<RuleApplicationActivationResult> never(
        support.activateApplication(editor, early.token()));
    EXPECT_TRUE(never.threw<CancellationError>());
}
