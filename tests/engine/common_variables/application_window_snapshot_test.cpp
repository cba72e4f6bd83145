#include "engine/common_variables/application_window_snapshot.h"
#include "engine/common_variables/window_title_resolver.h"
#include "model/document/rule_change_signature.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

RunningApplication app(qint64 pid, std::optional<QString> id, std::optional<QString> path,
                       std::optional<QString> name) {
    return {pid, std::move(id), std::move(path), std::move(name)};
}

/// The signature a rule's "application" parameter gives.
QString signatureOf(const RuleApplicationReference& reference) {
    return QStringLiteral("application=") + signature(RuleComponentValue::application(reference));
}

TEST(ApplicationTarget, MatchingTable) {
    const RunningApplication editor =
        app(1, u"org.example.Editor"_qs, u"/usr/share/applications/editor.desktop"_qs, u"Editor"_qs);
    const RunningApplication nameless = app(2, u"org.example.Tool"_qs, u"/usr/bin/tool"_qs, std::nullopt);
    const RunningApplication unidentified = app(3, std::nullopt, u"/opt/plain/plain"_qs, u"Plain"_qs);
    const RunningApplication piped = app(4, std::nullopt, std::nullopt, u"a|b & c"_qs);
    const QList<RunningApplication> all = {editor, nameless, unidentified, piped};

    struct Case {
        const char* what;
        QString signature;
        QList<qint64> matching;
    };
    const QString any = RuleApplicationReference::anyApplicationBundleIdentifier();
    const std::vector<Case> cases = {
        {"identifier, whatever the case", signatureOf({{}, u"ORG.EXAMPLE.editor"_qs, {}}), {1}},
        {"name only, whatever the case", signatureOf({u"editor"_qs, {}, {}}), {1}},
        {"a name never matches an application without one", signatureOf({u"tool"_qs, {}, {}}), {}},
        {"the any-application sentinel", signatureOf({u"Editor"_qs, any, u"/x"_qs}), {1, 2, 3, 4}},
        {"no application parameter", u"other=s:x"_qs, {1, 2, 3, 4}},
        {"fewer than three pieces", u"application=org.example.Editor|"_qs, {1, 2, 3, 4}},
        {"path without identifier", signatureOf({{}, u"org.nowhere"_qs, u"/OPT/plain/plain"_qs}), {3}},
        {"name without identifier", signatureOf({u"PLAIN"_qs, {}, {}}), {3}},
        {"a name holding separators is read whole", signatureOf({u"A|B & C"_qs, {}, {}}), {4}},
        {"a later parameter is not part of the name",
         signatureOf({u"Plain"_qs, {}, {}}) + u"&zeta=s:x"_qs,
         {3}},
        {"a target with nothing matches nothing", u"application=||"_qs, {}},
    };
    for (const Case& c : cases) {
        QList<qint64> matching;
        for (const RunningApplication& application : all) {
            if (matchesApplicationTarget(c.signature, application)) {
                matching.append(application.processIdentifier);
            }
        }
        EXPECT_EQ(matching, c.matching) << c.what << ": " << c.signature.toStdString();
    }
    EXPECT_EQ(parseApplicationTarget(signatureOf({u"a|b"_qs, {}, u"/p&q"_qs})),
              (RuleApplicationReference{u"a|b"_qs, {}, u"/p&q"_qs}));
}

TEST(ApplicationSnapshot, PayloadsNormaliseAndCount) {
    EXPECT_EQ(normalizedApplicationReference(u"   "_qs, u" org.x \n"_qs, std::nullopt),
              (RuleApplicationReference{std::nullopt, u"org.x"_qs, std::nullopt}));

    const RunningApplication editor = app(7, u"org.example.Editor"_qs, {}, u" Editor "_qs);
    const ApplicationWindowSnapshot unread =
        ApplicationWindowSnapshot::of(DesktopWindow{42, 7, u"Doc"_qs, QRect(10, 20, 0, 0)}, editor);
    EXPECT_EQ(unread.frame, ApplicationWindowFrame{}) << "a size that could not be read gives four zeros";
    EXPECT_EQ(unread.payloadWithFrame().at(u"windowX"_qs), RuleComponentValue::number(0));
    EXPECT_EQ(unread.payload().at(u"appName"_qs), RuleComponentValue::string(u" Editor "_qs)) << "untrimmed";
    EXPECT_EQ(unread.payload().size(), 6u);
    EXPECT_EQ(unread.payloadValues().asDictionary()->size(), 11u);

    EXPECT_EQ(windowLifecyclePayload(unread, u"created"_qs, -3).at(u"windowCount"_qs),
              RuleComponentValue::integer(0));
    EXPECT_FALSE(windowLifecyclePayload(unread, u"created"_qs, std::nullopt).contains(u"windowCount"_qs));

    const auto frontmost = frontmostChangePayload(RunningApplicationSnapshot::make(editor),
                                                  RunningApplicationSnapshot::make(app(8, {}, {}, {})));
    EXPECT_EQ(frontmost.at(u"previousAppName"_qs), RuleComponentValue::string(QString()));
    EXPECT_EQ(*frontmost.at(u"application"_qs).asApplication(),
              (RuleApplicationReference{u"Editor"_qs, u"org.example.Editor"_qs, std::nullopt}));
}

TEST(ApplicationSnapshot, AWindowWithoutNumberTakesTheOneMatchingOnScreenWindow) {
    const ApplicationWindowFrame frame{100, 200, 300, 400};
    const auto entry = [](quint64 number, qint64 pid, QRectF bounds, int layer = 0) {
        return OnScreenWindow{number, pid, layer, bounds, std::nullopt};
    };
    struct Case {
        const char* what;
        QList<OnScreenWindow> list;
        std::optional<QString> identifier;
    };
    const std::vector<Case> cases = {
        {"one match", {entry(9, 5, {100, 200, 300, 400}), entry(10, 6, {100, 200, 300, 400})}, u"9"_qs},
        {"exactly one point off in every value", {entry(9, 5, {101, 199, 301, 399})}, u"9"_qs},
        {"1.5 points off", {entry(9, 5, {101.5, 200, 300, 400})}, std::nullopt},
        {"two matches",
         {entry(9, 5, {100, 200, 300, 400}), entry(11, 5, {100.5, 200, 300, 400})},
         std::nullopt},
        {"another layer", {entry(9, 5, {100, 200, 300, 400}, 3)}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchingWindowListIdentifier(c.list, 5, frame), c.identifier) << c.what;
    }

    // Through the focused window of an application whose window system hides numbers.
    SimulatedWindowSystem windows;
    DesktopWindow hidden{1234, 5, u"Hidden"_qs, QRect(100, 200, 300, 400)};
    hidden.hasNumber = false;
    windows.setState({hidden}, 1234);
    windows.setOnScreenWindows(QList<OnScreenWindow>{entry(77, 5, {100, 200, 300, 400})});
    const RunningApplication owner = app(5, u"org.example.Hidden"_qs, {}, u"Hidden"_qs);
    EXPECT_EQ(ApplicationWindowSnapshot::focusedWindow(windows, owner)->windowIdentifier, u"77"_qs);
    windows.setOnScreenWindows(QList<OnScreenWindow>{});
    EXPECT_FALSE(ApplicationWindowSnapshot::focusedWindow(windows, owner)) << "no identifier, no snapshot";
    EXPECT_EQ(ApplicationWindowSnapshot::mainWindow(windows, owner)->windowIdentifier,
              QString::number(::qHash(quint64(1234))))
        << "the main window falls back to the element's hash";
}

TEST(ApplicationSnapshot, TheFocusedWindowIsTheActiveOneElseTheFrontmostOrdinaryOne) {
    SimulatedWindowSystem windows;
    DesktopWindow panel{30, 3, u"Panel"_qs, QRect(0, 0, 10, 10)};
    panel.normal = false;
    const DesktopWindow back{31, 3, u"Back"_qs, QRect(0, 0, 10, 10)};
    const DesktopWindow other{40, 4, u"Other"_qs, QRect(0, 0, 10, 10)};
    const RunningApplication owner = app(3, {}, {}, u"Three"_qs);
    windows.setState({other, panel, back}, 40);
    EXPECT_EQ(ApplicationWindowSnapshot::focusedWindow(windows, owner)->windowIdentifier, u"31"_qs);
    windows.setActiveWindow(30);
    EXPECT_EQ(ApplicationWindowSnapshot::focusedWindow(windows, owner)->windowIdentifier, u"30"_qs);
    EXPECT_FALSE(ApplicationWindowSnapshot::focusedWindow(windows, app(9, {}, {}, {})));
}

TEST(WindowTitleResolver, NamesTheActiveWindowOfAnotherProcess) {
    SimulatedClock clock;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    SimulatedPermissionProbe permissions;
    const qint64 self = QCoreApplication::applicationPid();
    workspace.addApplication(app(self, u"app.mivo.Mivo"_qs, {}, u"Mivo"_qs));
    workspace.addApplication(app(5, u"org.example.Blank"_qs, {}, u"Blank"_qs));
    workspace.addApplication(app(6, u"org.example.Unknown"_qs, {}, u"Unknown App"_qs));
    windows.setState({{1, self, u"Rules"_qs, QRect(0, 0, 5, 5)},
                      {2, 5, u"  "_qs, QRect(0, 0, 5, 5)},
                      {3, 6, QString(), QRect(0, 0, 5, 5)}},
                     1);
    const auto resolve = [&] {
        return WindowTitleResolver::resolveFocusedWindowTitle(windows, workspace, &permissions);
    };
    EXPECT_EQ(resolve(), std::nullopt) << "Mivo's own window";
    windows.setActiveWindow(2);
    EXPECT_EQ(resolve(), u"Blank"_qs) << "a blank title gives the application's name";
    windows.setActiveWindow(3);
    EXPECT_EQ(resolve(), u"org.example.Unknown"_qs) << "\"Unknown App\" falls through to the identifier";
    permissions.setStatus(ProbedPermission::ScreenRecording, ProbedStatus::Denied);
    EXPECT_EQ(resolve(), std::nullopt);
}

} // namespace
} // namespace mivo
