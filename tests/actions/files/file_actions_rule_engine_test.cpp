#include "actions/action_handlers.h"
#include "engine/execution/rule_executor.h"
#include "engine/logging/rule_logger.h"
#include "filesystem_action_test_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_platform.h"
#include "support/rule_node_builder.h"

namespace mivo {
namespace {

using namespace test;

/// A folder made by one action receives a file the next one moves, through the executor, the
/// application's handlers, the real registry (which checks every output against its
/// definition) and the logger.
class FileActionsRuleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimulatedPlatform sim;
    NotificationHub hub;
    RuleLogger logger{loggerConfiguration(), sim.clock, hub};
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(sim.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        sim.clock};
    RuleExecutor executor{RuleActionRegistry(makeActionHandlers(sim.platform), catalog,
                                             RuleCommonVariableResolver{}, RuleActionPermissions{}),
                          RuleConditionRegistry{}, logger, sim.clock};

    RuleLoggerConfiguration loggerConfiguration() const {
        RuleLoggerConfiguration configuration;
        configuration.directory = dir.filePath(QStringLiteral("Logs"));
        return configuration;
    }

    RuleComponentInstance instance(const char* key, RuleComponentValue::Dictionary values) const {
        RuleComponentInstance made = *catalog.newInstance(RuleComponentKey(QString::fromLatin1(key)));
        for (auto& [id, value] : values) {
            made.configuration.values.insert_or_assign(id, value);
        }
        return made;
    }
};

TEST_F(FileActionsRuleTest, AFileMovesIntoTheFolderTheRuleCreated) {
    const QString file = dir.filePath(QStringLiteral("x.txt"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("x");
    }
    QDir(dir.path()).mkdir(QStringLiteral("Inbox"));
    const QUuid createNode = QUuid::createUuid();
    const RuleComponentInstance create =
        instance("action.folder.create", {{QStringLiteral("parentFolder"), selected(dir.path())},
                                          {QStringLiteral("name"), typedName(QStringLiteral("Inbox"))}});
    const RuleFileResourceConfiguration created{
        RuleFileResourceSource::variable,
        {},
        RuleVariableReference{RuleVariableReference::Source::action, createNode, create.id,
                              QStringLiteral("action.create-folder.folder")},
        true};
    const RuleComponentInstance move =
        instance("action.file.move", {{QStringLiteral("fileOrFolder"), selected(file)},
                                      {QStringLiteral("destinationFolder"), created.componentValue()}});

    const auto& node = test::ruleNode;
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.title = QStringLiteral("Files");
    rule.ruleData = node(QUuid::createUuid(), RuleNodeKind::trigger,
                         {*catalog.newInstance(RuleComponentKey(TriggerKeys::systemIdle))},
                         {node(createNode, RuleNodeKind::action, {create},
                               {node(QUuid::createUuid(), RuleNodeKind::action, {move}, {})})});
    const RuleInterruptionOutcome interruption = [] {
        return std::optional<RuleExecutionOutcome>();
    };
    const RuleRunActivityReport report = [](std::optional<RuleExecutionActivityPhase>, RuleExecutionItemID,
                                            RuleExecutionItemStatus) -> QCoro::Task<void> {
        co_return;
    };
    const QUuid executionID = QUuid::createUuid();
    const auto ending =
        runTask(executor.run(rule, RuleTriggerEvent{}, executionID, std::make_shared<RuleActionOutputStore>(),
                             {}, {}, CancellationToken{}, interruption, report),
                10000ms);
    ASSERT_TRUE(ending.outcome);
    EXPECT_EQ(ending.outcome->reason().code, QStringLiteral("all_steps_completed"));
    // The catalogue's default policy numbers the new folder.
    EXPECT_EQ(FilesystemActionFixture<SimulatedClock>::read(dir.filePath(QStringLiteral("Inbox (1)/x.txt"))),
              "x");
    EXPECT_FALSE(QFileInfo::exists(file));

    runTask(logger.prepareForReading());
    QStringList reasons;
    for (const RuleLoggerStoredEntry& entry : runTask(logger.readExecutionEntries(executionID))) {
        if (const auto* finished = entry.result.finishedResult(); finished && entry.item) {
            reasons.append(finished->outcome.reason().code);
        }
    }
    EXPECT_EQ(reasons,
              (QStringList{QStringLiteral("folder_created"), QStringLiteral("filesystem_item_moved")}));
}

} // namespace
} // namespace mivo
