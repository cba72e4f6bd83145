#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "model/catalog/trigger_keys.h"
#include "triggers/script_trigger_engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace mivo::test {
namespace {

using namespace Qt::Literals::StringLiterals;

/// The engine on the simulated desktop, whose folder watcher lists real folders and announces
/// activity when a test says.
class FolderArmingTest : public ScriptTriggerEngineFixture {
protected:
    static RuleTriggerArmingFailure waitingFor(const QString& folder) {
        return {FolderContentsChangedTriggerSupport::componentKey().rawValue(),
                u"folder_watcher_unavailable"_s, u"Waiting for the missing folder “"_s + folder + u"”."_s};
    }
    bool isListening(const AutomationRule& rule) {
        return engine->runtime().statuses().value(rule.id).isListening;
    }
    /// Time moves on (the watch's settling) until the interface shows `failure` for the rule.
    bool shows(const AutomationRule& rule, const std::optional<RuleTriggerArmingFailure>& failure) {
        return spin([&] {
            clock.advance(10ms);
            return store.triggerFailure(rule.id) == failure;
        });
    }
    /// A new file in `folder`, announced by the watcher.
    void add(const QString& folder, const QString& name) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        sim.folders.notify(folder);
    }

    QTemporaryDir dir;
};

TEST_F(FolderArmingTest, AMissingFolderKeepsOnlyItsOwnRuleWaitingUntilItIsMadeAgainAndAgain) {
    const QString present = dir.path() + u"/present"_s;
    ASSERT_TRUE(QDir().mkpath(present));
    // Two levels missing: the folder and its parent.
    const QString later = dir.path() + u"/later"_s;
    const QString missing = later + u"/inbox"_s;
    const AutomationRule a = folderRule(present);
    const AutomationRule b = folderRule(missing);
    arm({a, b});
    EXPECT_TRUE(isListening(a));
    EXPECT_FALSE(isListening(b));
    EXPECT_EQ(engine->runtime().statuses().value(b.id).lastErrorCode, u"folder_watcher_unavailable");
    EXPECT_TRUE(shows(b, waitingFor(missing)));
    EXPECT_EQ(store.triggerFailure(a.id), std::nullopt) << "the folder that is there is watched";
    add(present, u"one"_s);
    EXPECT_EQ(ruleIDsOf(runsAfter(1)), QList<QUuid>{a.id});

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Made: armed without another arming, and its first file starts it.
        ASSERT_TRUE(QDir().mkpath(missing));
        sim.folders.notify(missing);
        ASSERT_TRUE(shows(b, std::nullopt));
        EXPECT_TRUE(isListening(b));
        add(missing, u"file-"_s + QString::number(round));
        EXPECT_EQ(ruleIDsOf(runsAfter(1)), QList<QUuid>{b.id});

        // Removed with its parent: the rule says it waits, the other one runs on.
        ASSERT_TRUE(QDir(later).removeRecursively());
        sim.folders.notify(missing);
        ASSERT_TRUE(shows(b, waitingFor(missing)));
        EXPECT_FALSE(isListening(b));
        EXPECT_TRUE(isListening(a));
        add(present, u"again-"_s + QString::number(round));
        EXPECT_EQ(ruleIDsOf(runsAfter(1)), QList<QUuid>{a.id});
    }
}

} // namespace
} // namespace mivo::test
