#include "actions/flow/wait_until_action_handler.h"
#include "engine/common_variables/live_common_variables.h"
#include "flow_action_test_support.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/xcb_clipboard.h"
#include "platform/sim/simulated_platform.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// Puts `text` on the desktop's clipboard through xclip, which keeps serving it in the
/// background until another program copies; true once xclip took the clipboard.
bool copyWithXclip(const QString& text) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!xclip.waitForStarted(5000)) {
        return false;
    }
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    // The foreground process ends once the background one owns the clipboard.
    return xclip.waitForFinished(10000) && xclip.exitCode() == 0;
}

TEST(WaitUntilOnTheDesktop, AnotherProgramsCopyEndsTheWaitWithinHalfASecond) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "needs an X display and xclip";
    }
    const QString awaited = QStringLiteral("awaited %1").arg(QUuid::createUuid().toString());
    ASSERT_TRUE(copyWithXclip(QStringLiteral("before the wait")));

    SystemClock clock;
    SimulatedPlatform simulated;
    XcbClipboard clipboard;
    Platform platform = simulated.platform;
    platform.clock = &clock;
    platform.clipboard = &clipboard;
    LiveCommonVariables live(platform, QStringLiteral("en_US"));
    const WaitUntilActionHandler handler(clock, WaitUntilActionHandler::observing(live.observationCenter()));
    const RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    RuleActionContext context = test::flowContext(
        catalog, "action.control.wait-until",
        {{QStringLiteral("variableSource"), RuleComponentValue::string(QStringLiteral("common"))},
         {QStringLiteral("variableKey"), RuleComponentValue::string(QStringLiteral("common.clipboard-text"))},
         {QStringLiteral("operator"), RuleComponentValue::string(QStringLiteral("equals"))},
         {QStringLiteral("operand"), RuleComponentValue::string(awaited)},
         {QStringLiteral("timeoutDuration"), RuleComponentValue::integer(20)},
         {QStringLiteral("timeoutUnit"), RuleComponentValue::string(QStringLiteral("seconds"))}});
    CancellationSource stop;
    context.cancellation = stop.token();
    context.commonVariableResolver = live.resolver();
    context.now = [&clock] {
        return clock.now();
    };
    bool waiting = false;
    context.reportActivity = [&waiting](RuleExecutionActivityPhase) -> QCoro::Task<void> {
        waiting = true;
        co_return;
    };
    // The mirror reads the text there before the wait, so the wait starts from it.
    test::detail::spinUntil([] { return false; }, 300ms);

    test::TaskProbe<RuleActionExecutionResult> run(handler.execute(std::move(context)));
    // A wait that never ends is stopped before what it uses goes.
    const auto stopAtEnd = qScopeGuard([&] {
        stop.cancel();
        test::detail::spinUntil([&] { return run.done(); }, 5s);
    });
    ASSERT_TRUE(test::detail::spinUntil([&] { return waiting; }, 5s)) << "it waits";
    test::detail::spinUntil([&] { return run.done(); }, 1500ms);
    ASSERT_FALSE(run.done()) << "nothing changed yet";

    ASSERT_TRUE(copyWithXclip(awaited));
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    ASSERT_TRUE(test::detail::spinUntil([&] { return run.done(); }, 10s)) << "the copy was not seen";
    EXPECT_LT(sinceCopy.elapsed(), 500);
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(run.value().logDetails.at(QStringLiteral("verification")),
              RuleLoggerLoggedValue::string(QStringLiteral("satisfied_after_change")));

    // Taking the clipboard back ends xclip.
    EXPECT_TRUE(test::runTask(clipboard.writeText(QStringLiteral("after the wait"))));
}

} // namespace
} // namespace mivo
