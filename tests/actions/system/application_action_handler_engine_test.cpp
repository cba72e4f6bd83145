#include "../input/input_action_test_support.h"
#include "actions/action_handlers.h"
#include "actions/system/application_action_handler.h"
#include "platform/linux/running_applications.h"
#include "platform/sim/simulated_platform.h"
#include "timed_action_run.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Op = RuleApplicationActionOperation;

const QString kEditor = QStringLiteral("org.example.Editor");

RunningApplication editor(qint64 pid,
                          ApplicationActivationPolicy policy = ApplicationActivationPolicy::regular) {
    return {pid, kEditor, QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
            QStringLiteral("Editor"), policy};
}

V text(const char* value) { return V::string(QString::fromUtf8(value)); }

class ApplicationActionTest : public ::testing::Test {
protected:
    SimulatedPlatform desktop;

    test::TimedActionRun run(Op operation,
                             RuleApplicationReference reference = {std::nullopt, kEditor, std::nullopt},
                             CancellationToken token = {}) {
        ApplicationActionHandler handler(QStringLiteral("action.application.x"), operation, desktop.workspace,
                                         desktop.clock);
        return test::runOnClock(desktop.clock, handler.execute(operation, std::move(reference), token));
    }
};

TEST_F(ApplicationActionTest, RegistryHoldsTheSixApplicationAndFiveWindowActions) {
    QStringList keys;
    for (const auto& handler : makeActionHandlers(desktop.platform)) {
        keys.append(handler->componentKey().rawValue());
    }
    for (const char* key :
         {"action.application.launch", "action.application.activate", "action.application.quit",
          "action.application.hide", "action.application.show", "action.application.toggle-visibility",
          "action.window.activate", "action.window.minimize", "action.window.set-full-screen",
          "action.window.move-to-screen", "action.window.close"}) {
        EXPECT_EQ(keys.count(QString::fromLatin1(key)), 1) << key;
    }
}

TEST_F(ApplicationActionTest, MissingOrUnspecifiedApplicationIsAMissingParameter) {
    ApplicationActionHandler handler(QStringLiteral("action.application.quit"), Op::quit, desktop.workspace,
                                     desktop.clock);
    const RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(desktop.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        desktop.clock};
    for (const std::optional<RuleComponentValue>& value :
         {std::optional<RuleComponentValue>{}, std::optional(RuleComponentValue::string(kEditor)),
          std::optional(
              RuleComponentValue::application({QStringLiteral("  "), std::nullopt, std::nullopt}))}) {
        RuleComponentValue::Dictionary values;
        if (value) {
            values.emplace(QStringLiteral("application"), *value);
        }
        const RuleActionContext context = test::inputActionContext(catalog, values);
        const test::TimedActionRun ended = test::runOnClock(desktop.clock, handler.execute(context));
        EXPECT_EQ(ended.code, QStringLiteral("action_missing_parameter"));
    }
    EXPECT_TRUE(desktop.workspace.applicationRequests().isEmpty());
}

// Requests that are already satisfied make no call, each with its own reason.
TEST_F(ApplicationActionTest, SatisfiedRequestsSucceedWithoutACall) {
    struct Case {
        Op operation;
        bool running;
        bool hidden;
        const char* reason;
    };
    const Case cases[] = {
        {Op::launch, true, false, "application_already_running"},
        {Op::activate, false, false, "application_not_running"},
        {Op::quit, false, false, "application_not_running"},
        {Op::hide, false, false, "application_not_running"},
        {Op::unhide, false, false, "application_not_running"},
        {Op::toggleVisibility, false, false, "application_not_running"},
        {Op::hide, true, true, "application_already_hidden"},
        {Op::unhide, true, false, "application_already_visible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ApplicationActionHandler::rawValue(c.operation).toStdString() + " " + c.reason);
        SimulatedPlatform fresh;
        if (c.running) {
            fresh.workspace.addApplication(editor(40));
            fresh.workspace.setHidden(40, c.hidden);
        }
        ApplicationActionHandler handler(QStringLiteral("k"), c.operation, fresh.workspace, fresh.clock);
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(c.operation, {std::nullopt, kEditor, std::nullopt}, {}));
        EXPECT_EQ(ended.ending(), QString::fromUtf8(c.reason));
        EXPECT_EQ(ended.at, 0ms);
        EXPECT_EQ(ended.logged().at(QStringLiteral("apiCalled")), V::boolean(false));
        EXPECT_EQ(ended.logged().at(QStringLiteral("apiReturned")), text("not_called"));
        EXPECT_EQ(ended.logged().at(QStringLiteral("runningMatchCount")), V::integer(c.running ? 1 : 0));
        EXPECT_TRUE(fresh.workspace.applicationRequests().isEmpty());
        EXPECT_TRUE(fresh.workspace.requests().isEmpty()) << "nothing is activated";
        EXPECT_TRUE(fresh.workspace.openedPaths().isEmpty());
    }
}

TEST_F(ApplicationActionTest, LaunchOpensTheApplicationAndWaitsUntilItRuns) {
    desktop.workspace.setApplicationPath(kEditor, QStringLiteral("/apps/org.example.Editor.desktop"));
    desktop.workspace.setOpenAnswer(editor(77));
    const test::TimedActionRun ended = run(Op::launch);
    EXPECT_EQ(ended.ending(), QStringLiteral("action_completed"));
    EXPECT_EQ(
        ended.logged(),
        (RuleLoggerDetails{
            {QStringLiteral("application"), V::object({{QStringLiteral("name"), text("")},
                                                       {QStringLiteral("bundleID"), V::string(kEditor)}})},
            {QStringLiteral("operation"), text("launch")},
            {QStringLiteral("runningMatchCount"), V::integer(0)},
            {QStringLiteral("applicationURL"), text("/apps/org.example.Editor.desktop")},
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"),
             V::object({{QStringLiteral("api"), text("NSWorkspace.openApplication")},
                        {QStringLiteral("returnedApplication"), V::boolean(true)},
                        {QStringLiteral("processIdentifier"), V::integer(77)}})},
            {QStringLiteral("verification"), V::object({{QStringLiteral("isRunning"), V::boolean(true)}})},
            {QStringLiteral("apiLog"),
             text("NSWorkspace.openApplication(org.example.Editor.desktop): pid=77\n"
                  "verification.isFinishedLaunching: true")},
        }));
    EXPECT_EQ(desktop.workspace.openedPaths(),
              QStringList{QStringLiteral("/apps/org.example.Editor.desktop")});
}

TEST_F(ApplicationActionTest, LaunchOpensThePathItWasGivenAndCountsAnotherCopyAsRunning) {
    desktop.workspace.setApplicationPath(kEditor, QStringLiteral("/apps/org.example.Editor.desktop"));
    desktop.workspace.setOpenAnswer(editor(77));
    const RuleApplicationReference both{std::nullopt, kEditor, QStringLiteral("/opt/editor/editor.desktop")};
    EXPECT_EQ(run(Op::launch, both).ending(), QStringLiteral("action_completed"));
    EXPECT_EQ(desktop.workspace.openedPaths(), QStringList{QStringLiteral("/opt/editor/editor.desktop")});
    // The identifier decides what runs: the copy started from elsewhere counts.
    EXPECT_EQ(run(Op::launch, both).ending(), QStringLiteral("application_already_running"));
    EXPECT_EQ(desktop.workspace.openedPaths().size(), 1);
}

TEST_F(ApplicationActionTest, LaunchFailuresEndWhereTheirWaitEnds) {
    struct Case {
        const char* name;
        std::function<void(SimulatedWorkspace&)> setUp;
        RuleApplicationReference reference;
        const char* code;
        Clock::Duration at;
        std::function<void(const RuleLoggerDetails&)> check;
    };
    const RuleApplicationReference byID{std::nullopt, kEditor, std::nullopt};
    const auto located = [](SimulatedWorkspace& workspace) {
        workspace.setApplicationPath(kEditor, QStringLiteral("/apps/org.example.Editor.desktop"));
    };
    const Case cases[] = {
        {"unknown identifier", [](SimulatedWorkspace&) {}, byID, "application_not_found", 0ms,
         [](const RuleLoggerDetails& d) {
             EXPECT_EQ(d.at(QStringLiteral("runningMatchCount")), V::integer(0));
         }},
        {"name only",
         [](SimulatedWorkspace&) {},
         {QStringLiteral("Editor"), std::nullopt, std::nullopt},
         "application_not_found",
         0ms,
         {}},
        {"never finishes launching",
         [&](SimulatedWorkspace& w) {
             located(w);
             w.setOpenAnswer(editor(77), std::nullopt, false);
         },
         byID, "application_operation_failed", 5s,
         [](const RuleLoggerDetails& d) {
             EXPECT_EQ(d.at(QStringLiteral("verification")),
                       V::object({{QStringLiteral("isRunning"), V::boolean(false)}}));
         }},
        {"slower than the open wait",
         [&](SimulatedWorkspace& w) {
             located(w);
             w.setOpenNeverAnswers();
         },
         byID, "application_operation_failed", 10s,
         [](const RuleLoggerDetails& d) {
             const V::Object* error = d.at(QStringLiteral("apiReturned")).asObject();
             ASSERT_NE(error, nullptr);
             EXPECT_EQ(error->at(QStringLiteral("stableCode")), text("workspace_open_timeout"));
             EXPECT_TRUE(d.at(QStringLiteral("apiLog"))
                             .asString()
                             ->startsWith(QStringLiteral(
                                 "NSWorkspace.openApplication(org.example.Editor.desktop): error: ")));
         }},
        {"answer without application",
         [&](SimulatedWorkspace& w) {
             located(w);
             w.setOpenAnswer(std::nullopt);
         },
         byID, "application_operation_failed", 0ms,
         [](const RuleLoggerDetails& d) {
             EXPECT_EQ(d,
                       (RuleLoggerDetails{{QStringLiteral("apiCalled"), V::boolean(true)},
                                          {QStringLiteral("apiReturned"), text("no_application_returned")}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        c.setUp(fresh.workspace);
        ApplicationActionHandler handler(QStringLiteral("k"), Op::launch, fresh.workspace, fresh.clock);
        const test::TimedActionRun ended =
            test::runOnClock(fresh.clock, handler.execute(Op::launch, c.reference, {}));
        EXPECT_EQ(ended.code, QString::fromUtf8(c.code));
        EXPECT_EQ(ended.at, c.at);
        if (c.check) {
            c.check(ended.details);
        }
    }
}

TEST_F(ApplicationActionTest, QuitAsksEveryInstanceAndWaitsUntilAllAreGone) {
    desktop.workspace.addApplication(editor(40));
    desktop.workspace.addApplication(editor(41));
    desktop.workspace.setRequestBehaviour(41, false, 300ms);
    const test::TimedActionRun ended = run(Op::quit);
    EXPECT_EQ(ended.ending(), QStringLiteral("action_completed"));
    EXPECT_EQ(ended.at, 300ms);
    EXPECT_EQ(ended.logged().at(QStringLiteral("apiLog")),
              text("NSRunningApplication(pid=40).terminate(): true\n"
                   "NSRunningApplication(pid=41).terminate(): true\n"
                   "verification.isTerminated: true"));
}

TEST_F(ApplicationActionTest, QuitFailsAtOnceOnARefusalAndAfterFiveSecondsOnAnInstanceThatStays) {
    const auto pids = [](qint64 first, bool firstReturned, qint64 second, bool secondReturned) {
        return V::array({V::object({{QStringLiteral("processIdentifier"), V::integer(first)},
                                    {QStringLiteral("returned"), V::boolean(firstReturned)}}),
                         V::object({{QStringLiteral("processIdentifier"), V::integer(second)},
                                    {QStringLiteral("returned"), V::boolean(secondReturned)}})});
    };
    {
        SimulatedPlatform fresh;
        fresh.workspace.addApplication(editor(40));
        fresh.workspace.addApplication(editor(41));
        fresh.workspace.setRequestBehaviour(40, true);
        ApplicationActionHandler handler(QStringLiteral("k"), Op::quit, fresh.workspace, fresh.clock);
        const auto ended = test::runOnClock(
            fresh.clock, handler.execute(Op::quit, {std::nullopt, kEditor, std::nullopt}, {}));
        EXPECT_EQ(ended.code, QStringLiteral("application_operation_failed"));
        EXPECT_EQ(ended.at, 0ms);
        EXPECT_EQ(ended.details.at(QStringLiteral("apiReturned")), pids(40, false, 41, true));
        EXPECT_FALSE(ended.details.contains(QStringLiteral("verification")));
    }
    desktop.workspace.addApplication(editor(40));
    desktop.workspace.addApplication(editor(41));
    desktop.workspace.setRequestBehaviour(41, false, std::nullopt);
    const test::TimedActionRun ended = run(Op::quit);
    EXPECT_EQ(ended.code, QStringLiteral("application_operation_failed"));
    EXPECT_EQ(ended.at, 5s);
    EXPECT_EQ(ended.details.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("isTerminated"), V::boolean(false)}}));
}

TEST_F(ApplicationActionTest, HideAndShowWaitUpToASecond) {
    struct Case {
        Op operation;
        bool startsHidden;
        std::optional<Clock::Duration> effect;
        const char* ending;
        Clock::Duration at;
        const char* member;
    };
    const Case cases[] = {
        {Op::hide, false, 40ms, "action_completed", 40ms, "isHidden"},
        {Op::hide, false, std::nullopt, "application_operation_failed", 1s, "isHidden"},
        {Op::unhide, true, 0ms, "action_completed", 0ms, "isVisible"},
        {Op::unhide, true, std::nullopt, "application_operation_failed", 1s, "isVisible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ApplicationActionHandler::rawValue(c.operation).toStdString() + " " + c.ending);
        SimulatedPlatform fresh;
        fresh.workspace.addApplication(editor(40));
        fresh.workspace.setHidden(40, c.startsHidden);
        fresh.workspace.setRequestBehaviour(40, false, c.effect);
        ApplicationActionHandler handler(QStringLiteral("k"), c.operation, fresh.workspace, fresh.clock);
        const auto ended = test::runOnClock(
            fresh.clock, handler.execute(c.operation, {std::nullopt, kEditor, std::nullopt}, {}));
        EXPECT_EQ(ended.ending(), QString::fromUtf8(c.ending));
        EXPECT_EQ(ended.at, c.at);
        EXPECT_EQ(ended.logged().at(QStringLiteral("verification")),
                  V::object({{QString::fromUtf8(c.member), V::boolean(c.effect.has_value())}}));
    }
}

TEST_F(ApplicationActionTest, ToggleHidesTheVisibleInstanceWhenOneIsVisible) {
    desktop.workspace.addApplication(editor(40));
    desktop.workspace.addApplication(editor(41));
    desktop.workspace.setHidden(40, true);
    const test::TimedActionRun ended = run(Op::toggleVisibility);
    EXPECT_EQ(ended.ending(), QStringLiteral("action_completed"));
    EXPECT_EQ(ended.logged().at(QStringLiteral("operation")), text("toggleVisibility"));
    EXPECT_EQ(ended.logged().at(QStringLiteral("toggleDecision")), text("hide"));
    EXPECT_EQ(desktop.workspace.applicationRequests(),
              (QList<SimulatedWorkspace::ApplicationRequestMade>{{ApplicationRequest::hide, 41}}));
}

TEST_F(ApplicationActionTest, ActivateChoosesTheLowestRegularInstanceAndReportsARefusal) {
    desktop.workspace.addApplication(editor(30, ApplicationActivationPolicy::accessory));
    desktop.workspace.addApplication(editor(50));
    desktop.workspace.addApplication(editor(45));
    const test::TimedActionRun ended = run(Op::activate);
    EXPECT_EQ(ended.ending(), QStringLiteral("action_completed"));
    EXPECT_EQ(desktop.workspace.frontmostProcessIdentifier(), 45);
    EXPECT_EQ(ended.logged().at(QStringLiteral("verification")),
              V::object({{QStringLiteral("isActive"), V::boolean(true)}}));
    EXPECT_TRUE(
        ended.logged().at(QStringLiteral("apiLog")).asString()->endsWith(u"\nverification.isActive: true"));

    SimulatedPlatform refusing;
    refusing.workspace.addApplication(editor(45));
    refusing.workspace.setActivationDelay(45, std::nullopt);
    ApplicationActionHandler handler(QStringLiteral("k"), Op::activate, refusing.workspace, refusing.clock);
    const auto failed = test::runOnClock(
        refusing.clock, handler.execute(Op::activate, {std::nullopt, kEditor, std::nullopt}, {}));
    EXPECT_EQ(failed.code, QStringLiteral("application_activation_failed"));
    EXPECT_EQ(failed.details.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("isActive"), V::boolean(false)}}));
}

// Two tkinter programs on one python3 (tkinter names every window class "Tk"): the installed
// Notes and a sketch without a .desktop file. The running applications are what the X11
// desktop makes of their windows and processes.
TEST_F(ApplicationActionTest, TwoProgramsOnOneInterpreterAreToldApartForLaunchActivateAndQuit) {
    const QString notesID = QStringLiteral("org.example.Notes");
    const QString notesPath = QStringLiteral("/apps/org.example.Notes.desktop");
    DesktopEntryIndex index;
    DesktopEntry notes;
    notes.id = notesID;
    notes.path = notesPath;
    notes.name = QStringLiteral("Notes");
    notes.exec = QStringLiteral("python3 /opt/notes/notes.py");
    notes.startupWMClass = QStringLiteral("Tk");
    index.insert(notes);
    constexpr qint64 kNotes = 10;
    constexpr qint64 kSketch = 20;
    const auto runningOf = [&](const QList<qint64>& pids) {
        QList<ClientWindow> windows;
        QHash<qint64, ProcessDetails> processes;
        for (const qint64 pid : pids) {
            ClientWindow window;
            window.id = quint32(pid);
            window.processIdentifier = pid;
            window.hints.windowClass = QStringLiteral("Tk");
            windows.append(window);
            processes.insert(pid, {QStringLiteral("/usr/bin/python3.11"),
                                   QStringLiteral("python3"),
                                   QStringLiteral("python3"),
                                   pid == kNotes ? QStringLiteral("/opt/notes/notes.py")
                                                 : QStringLiteral("/home/u/sketch.py"),
                                   {}});
        }
        return groupRunningApplications(windows, processes, index);
    };
    using Made = SimulatedWorkspace::ApplicationRequestMade;
    struct Case {
        Op operation;
        QList<qint64> running;
        const char* ending;
        QStringList opened;
        QList<Made> requests;
        std::optional<qint64> frontmost;
    };
    const Case cases[] = {
        {Op::launch, {kSketch}, "action_completed", {notesPath}, {}, std::nullopt},
        {Op::activate, {kSketch}, "application_not_running", {}, {}, std::nullopt},
        {Op::quit, {kSketch}, "application_not_running", {}, {}, std::nullopt},
        {Op::launch, {kSketch, kNotes}, "application_already_running", {}, {}, std::nullopt},
        {Op::activate, {kSketch, kNotes}, "action_completed", {}, {}, kNotes},
        {Op::quit, {kSketch, kNotes}, "action_completed", {}, {{ApplicationRequest::terminate, kNotes}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ApplicationActionHandler::rawValue(c.operation).toStdString() + " with " +
                     std::to_string(c.running.size()) + " running");
        SimulatedPlatform fresh;
        const QList<RunningApplication> running = runningOf(c.running);
        for (const RunningApplication& application : running) {
            fresh.workspace.addApplication(application);
        }
        fresh.workspace.setFrontmost(kSketch);
        fresh.workspace.setApplicationPath(notesID, notesPath);
        fresh.workspace.setOpenAnswer(runningOf({kNotes}).first());
        ApplicationActionHandler handler(QStringLiteral("k"), c.operation, fresh.workspace, fresh.clock);
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(c.operation, {std::nullopt, notesID, std::nullopt}, {}));
        EXPECT_EQ(ended.ending(), QString::fromUtf8(c.ending));
        EXPECT_EQ(fresh.workspace.openedPaths(), c.opened);
        EXPECT_EQ(fresh.workspace.applicationRequests(), c.requests);
        EXPECT_FALSE(fresh.workspace.isTerminated(kSketch)) << "the sketch is never touched";
        for (const SimulatedWorkspace::Request& request : fresh.workspace.requests()) {
            EXPECT_EQ(request.processIdentifier, kNotes);
        }
        if (c.frontmost) {
            EXPECT_EQ(fresh.workspace.frontmostProcessIdentifier(), c.frontmost);
        }
    }
}

TEST_F(ApplicationActionTest, StopDuringAWaitEndsTheRunWithTheCancellation) {
    desktop.workspace.addApplication(editor(40));
    desktop.workspace.setRequestBehaviour(40, false, std::nullopt);
    CancellationSource source;
    ApplicationActionHandler handler(QStringLiteral("k"), Op::quit, desktop.workspace, desktop.clock);
    const auto ended = test::runOnClock(
        desktop.clock, handler.execute(Op::quit, {std::nullopt, kEditor, std::nullopt}, source.token()), 10ms,
        30s, [&](Clock::Duration at) {
            if (at == 200ms) {
                source.cancel();
            }
        });
    EXPECT_TRUE(ended.cancelled);
    EXPECT_EQ(ended.at, 200ms);
}

} // namespace
} // namespace mivo
