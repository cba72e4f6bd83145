#include "actions/action_handlers.h"
#include "engine/execution/rule_executor.h"
#include "engine/logging/rule_logger.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/notification_hub.h"
#include "platform/platform.h"
#include "platform/sim/simulated_clipboard.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_input_injector.h"
#include "platform/sim/simulated_screen_capture.h"
#include "platform/sim/simulated_screens.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_selected_text_reader.h"
#include "platform/sim/simulated_text_recognizer.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"
#include "shell_script_test_support.h"
#include "support/rule_node_builder.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace mivo {
namespace {

using namespace std::chrono_literals;

const RuleComponentKey kShellScript{QStringLiteral("action.run-shell-script")};

/// One action's line of the log as the tables compare it.
struct Line {
    RuleLoggerEventType type;
    QString action;
    QString status;
    QString reason;

    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& line) {
        return out << rawValue(line.type).toStdString() << " | " << line.action.toStdString() << " | "
                   << line.status.toStdString() << " | " << line.reason.toStdString();
    }
};

/// How the walk ended: its outcome's reason, or that it threw RuleExecutionFailure.
struct WalkEnd {
    QString reason;
    bool failed = false;
};

/// Two shell scripts in a row through the executor, the action handlers of the application,
/// the real registry and the logger writing into a temporary folder: A's result is B's input.
class ShellScriptRuleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimulatedClock clock;
    SimulatedScriptHost scripts{clock};
    SimulatedInputInjector input;
    SimulatedScreens screens;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    SimulatedClipboard clipboard;
    SimulatedScreenCapture screenCapture;
    SimulatedTextRecognizer textRecognizer;
    SimulatedSelectedTextReader selectedText{clock};
    NotificationHub hub;
    RuleLogger logger{loggerConfiguration(), clock, hub};
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    RuleExecutor executor{RuleActionRegistry(makeActionHandlers(platform()), catalog,
                                             RuleCommonVariableResolver{}, RuleActionPermissions{}),
                          RuleConditionRegistry{}, logger, clock};

    RuleComponentInstance a =
        script(QStringLiteral("printf %s \"$1\""), test::typedInputs({QStringLiteral("x y")}));
    RuleComponentInstance b = script(QStringLiteral("[ \"$1\" = \"x y\" ]"), {}, false);
    QUuid aNode = QUuid::createUuid();
    QUuid bNode = QUuid::createUuid();

    RuleLoggerConfiguration loggerConfiguration() const {
        RuleLoggerConfiguration configuration;
        configuration.directory = dir.filePath(QStringLiteral("Logs"));
        return configuration;
    }

    Platform platform() {
        Platform made;
        made.clock = &clock;
        made.scripts = &scripts;
        made.input = &input;
        made.screens = &screens;
        made.workspace = &workspace;
        made.windows = &windows;
        made.clipboard = &clipboard;
        made.screenCapture = &screenCapture;
        made.textRecognizer = &textRecognizer;
        made.selectedText = &selectedText;
        return made;
    }

    RuleComponentInstance script(const QString& text, RuleComponentValue inputs, bool stops = true) const {
        RuleComponentInstance instance = *catalog.newInstance(kShellScript);
        instance.configuration.values.insert_or_assign(QStringLiteral("script"), test::textScript(text));
        if (!inputs.isNull()) {
            instance.configuration.values.insert_or_assign(QStringLiteral("inputs"), std::move(inputs));
        }
        instance.configuration.values.insert_or_assign(QStringLiteral("stopsFlowWhenUnsuccessful"),
                                                       RuleComponentValue::boolean(stops));
        return instance;
    }

    /// B reads A's result.
    void chainInputs() {
        RuleTextComposition inputs;
        inputs.fragments.push_back({RuleTextFragmentSource::variable,
                                    {},
                                    RuleVariableReference{RuleVariableReference::Source::action, aNode, a.id,
                                                          QStringLiteral("action.run-shell-script.result")}});
        b.configuration.values.insert_or_assign(QStringLiteral("inputs"), inputs.componentValue());
    }

    AutomationRule rule() const {
        const auto& node = test::ruleNode;
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.title = QStringLiteral("Scripts");
        made.ruleData =
            node(QUuid::createUuid(), RuleNodeKind::trigger,
                 {*catalog.newInstance(RuleComponentKey(TriggerKeys::systemIdle))},
                 {node(aNode, RuleNodeKind::action, {a}, {node(bNode, RuleNodeKind::action, {b}, {})})});
        return made;
    }

    /// Walks the rule as one logged run and reads its action lines back from the log.
    WalkEnd walk(std::vector<Line>& lines, std::vector<RuleLoggerStoredEntry>& entries) {
        const QUuid executionID = QUuid::createUuid();
        const RuleInterruptionOutcome interruption = [] {
            return std::optional<RuleExecutionOutcome>();
        };
        const RuleRunActivityReport report = [](std::optional<RuleExecutionActivityPhase>,
                                                RuleExecutionItemID,
                                                RuleExecutionItemStatus) -> QCoro::Task<void> {
            co_return;
        };
        WalkEnd end;
        const auto ending = test::runTask(executor.run(rule(), RuleTriggerEvent{}, executionID,
                                                       std::make_shared<RuleActionOutputStore>(), {}, {},
                                                       CancellationToken{}, interruption, report),
                                          10000ms);
        if (ending.outcome && ending.outcome->outcomeCase() == RuleExecutionOutcome::Case::failed) {
            end.failed = true;
        } else if (ending.outcome) {
            end.reason = ending.outcome->reason().code;
        }
        test::runTask(logger.prepareForReading());
        entries = test::runTask(logger.readExecutionEntries(executionID));
        for (const RuleLoggerStoredEntry& entry : entries) {
            if (!entry.item) {
                continue;
            }
            Line line{entry.execution.type,
                      entry.item->instanceID == a.id ? QStringLiteral("A") : QStringLiteral("B"),
                      {},
                      {}};
            const auto status = entry.item->details.find(QStringLiteral("itemStatus"));
            if (status != entry.item->details.end() && status->second.asString()) {
                line.status = *status->second.asString();
            }
            if (const auto* finished = entry.result.finishedResult()) {
                line.reason = finished->outcome.reason().code;
            }
            lines.push_back(line);
        }
        return end;
    }

    const RuleLoggerStoredEntry* finishedEntryOf(const std::vector<RuleLoggerStoredEntry>& entries,
                                                 const QUuid& instance) {
        for (const RuleLoggerStoredEntry& entry : entries) {
            if (entry.item && entry.item->instanceID == instance &&
                entry.execution.type == RuleLoggerEventType::actionFinished) {
                return &entry;
            }
        }
        return nullptr;
    }
};

using T = RuleLoggerEventType;

TEST_F(ShellScriptRuleTest, TheFirstScriptsResultReachesTheSecond) {
    chainInputs();
    std::vector<Line> lines;
    std::vector<RuleLoggerStoredEntry> entries;
    const WalkEnd end = walk(lines, entries);
    EXPECT_FALSE(end.failed);
    EXPECT_EQ(end.reason, QStringLiteral("all_steps_completed"));
    const std::vector<Line> expected{
        {T::actionStarted, QStringLiteral("A"), QStringLiteral("running"), {}},
        {T::actionFinished, QStringLiteral("A"), QStringLiteral("succeeded"),
         QStringLiteral("shell_script_succeeded")},
        {T::actionStarted, QStringLiteral("B"), QStringLiteral("running"), {}},
        {T::actionFinished, QStringLiteral("B"), QStringLiteral("succeeded"),
         QStringLiteral("shell_script_succeeded")},
    };
    EXPECT_EQ(lines, expected);

    const RuleLoggerStoredEntry* finished = finishedEntryOf(entries, a.id);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->item->details.at(QStringLiteral("outputKeys")),
              RuleLoggerLoggedValue::array(
                  {RuleLoggerLoggedValue::string(QStringLiteral("action.run-shell-script.result")),
                   RuleLoggerLoggedValue::string(QStringLiteral("action.run-shell-script.succeeded"))}));
    EXPECT_EQ(finished->item->details.at(QStringLiteral("inputCount")), RuleLoggerLoggedValue::integer(1));
}

TEST_F(ShellScriptRuleTest, AFailingScriptStopsItsFlowOrLetsItGoOnAsTheUserChose) {
    a = script(QStringLiteral("exit 3"), test::typedInputs({QStringLiteral("x y")}));
    chainInputs();
    std::vector<Line> lines;
    std::vector<RuleLoggerStoredEntry> entries;
    WalkEnd end = walk(lines, entries);
    EXPECT_TRUE(end.failed);
    std::vector<Line> expected{
        {T::actionStarted, QStringLiteral("A"), QStringLiteral("running"), {}},
        {T::actionFinished, QStringLiteral("A"), QStringLiteral("failed"),
         QStringLiteral("shell_script_failed")},
    };
    EXPECT_EQ(lines, expected);

    a = script(QStringLiteral("exit 3"), test::typedInputs({QStringLiteral("x y")}), false);
    chainInputs();
    lines.clear();
    end = walk(lines, entries);
    EXPECT_FALSE(end.failed);
    EXPECT_EQ(end.reason, QStringLiteral("completed_with_errors"));
    expected.push_back({T::actionStarted, QStringLiteral("B"), QStringLiteral("running"), {}});
    expected.push_back({T::actionFinished, QStringLiteral("B"), QStringLiteral("failed"),
                        QStringLiteral("shell_script_failed")});
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace mivo
