#include "model/catalog/trigger_keys.h"
#include "platform/linux/logind_session_events.h"
#include "platform/linux/system_clock.h"
#include "platform/private_system_bus.h"
#include "triggers/schedule_date_time_trigger_provider.h"
#include "triggers/schedule_test_support.h"
#include "triggers/script_trigger_engine_fixture.h"
#include "triggers/trigger_test_support.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo::test {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kSessionID = QStringLiteral("c7");

/// The assembled engine with logind's session events from dbusmock's logind on a private
/// system bus, with a session named in XDG_SESSION_ID.
class SessionTriggersSystemTest : public ScriptTriggerEngineFixture {
protected:
    void SetUp() override {
        if (!systemBus.isConnected()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
        ASSERT_TRUE(systemBus.startTemplate(QStringLiteral("logind"), kLogind));
        const QDBusMessage added =
            call(kLogindPath, kMockInterface, QStringLiteral("AddSession"),
                 {kSessionID, QStringLiteral("seat0"), quint32(::getuid()), currentUserLoginName(), true});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        qputenv("XDG_SESSION_ID", kSessionID.toUtf8());
        sessionEvents.attachSystemBus(systemBus.bus());
        platform.sessionEvents = &sessionEvents;
        engine.reset();
        engine = makeEngine({recorder}, makeTriggerProviders({platform, dispatcher, *commonVariables}));
    }

    void TearDown() override { qunsetenv("XDG_SESSION_ID"); }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(kLogind, path, interface, method);
        message.setArguments(arguments);
        return systemBus.bus().call(message, QDBus::Block, 5000);
    }

    /// The (what, who, mode) of logind's inhibitors.
    QList<QStringList> inhibitors() {
        const QDBusMessage reply = call(kLogindPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                        QStringLiteral("ListInhibitors"), {});
        QList<QStringList> result;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return result;
        }
        const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString what, who, why, mode;
            uint user = 0, process = 0;
            argument.beginStructure();
            argument >> what >> who >> why >> mode >> user >> process;
            argument.endStructure();
            result.append({what, who, mode});
        }
        argument.endArray();
        return result;
    }

    void prepareForSleep(bool start) {
        const QDBusMessage sent =
            call(kLogindPath, kMockInterface, QStringLiteral("EmitSignal"),
                 {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                  QStringLiteral("b"), QVariantList{start}});
        ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    }

    void setLockedHint(bool locked) {
        const QDBusMessage sent =
            call(kLogindPath + QStringLiteral("/session/") + kSessionID,
                 QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), {locked});
        ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    }

    /// Spins (time moving on) until `done`; whether it came.
    bool eventually(const std::function<bool()>& done) {
        return detail::spinUntil(
            [&] {
                clock.advance(10ms);
                return done();
            },
            10000ms);
    }

    static AutomationRule ruleOn(const char* trigger) {
        AutomationRule rule = shellRule(QString::fromUtf8(trigger));
        rule.ruleData.instances = {instanceOf(RuleComponentKey(QString::fromUtf8(trigger)))};
        return rule;
    }

    PrivateSystemBus systemBus;
    LogindSessionEvents sessionEvents{clock};
};

TEST_F(SessionTriggersSystemTest, SleepRuleRunsWhileLogindWaitsAndTheDelayIsTakenAgainAfterWaking) {
    const AutomationRule sleepRule = ruleOn(TriggerKeys::systemSleep.data());
    arm({sleepRule});
    const QStringList delay{QStringLiteral("sleep"), QStringLiteral("Mivo"), QStringLiteral("delay")};
    ASSERT_TRUE(eventually([&] { return sessionEvents.holdsInhibitor(); }));
    EXPECT_EQ(inhibitors(), QList<QStringList>{delay});

    prepareForSleep(true);
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, sleepRule.id);
    EXPECT_TRUE(eventually([&] { return inhibitors().isEmpty(); }));
    EXPECT_FALSE(sessionEvents.holdsInhibitor());

    prepareForSleep(false);
    ASSERT_TRUE(eventually([&] { return inhibitors().size() == 1; }));
    EXPECT_EQ(inhibitors(), QList<QStringList>{delay});
    EXPECT_TRUE(runsAfter(0).empty());

    // Without sleep rules nothing holds logind up.
    arm({});
    EXPECT_TRUE(eventually([&] { return inhibitors().isEmpty(); }));
}

TEST_F(SessionTriggersSystemTest, UnlockRuleRunsWithTheUserNameWhenTheLockedHintClears) {
    const AutomationRule unlockRule = ruleOn(TriggerKeys::systemUnlock.data());
    arm({unlockRule});
    ASSERT_TRUE(eventually([&] { return !sessionEvents.sessionPath().isEmpty(); }));
    setLockedHint(true);
    ASSERT_TRUE(eventually([&] { return sessionEvents.isLocked(); }));
    EXPECT_TRUE(runsAfter(0).empty());
    setLockedHint(false);
    const auto runs = runsAfter(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, unlockRule.id);
    EXPECT_EQ(runs[0].event.payload.values.at(QStringLiteral("trigger.system.unlock.username")),
              RuleComponentValue::string(currentUserLoginName()));
}

/// The assembled engine with the date-and-time schedule on the real clock.
class ScheduleRealClockSystemTest : public ScriptTriggerEngineFixture {
protected:
    ScheduleRealClockSystemTest() {
        engine.reset();
        engine = makeEngine({recorder}, {std::make_shared<ScheduleDateTimeTriggerProvider>(realClock)});
    }

    SystemClock realClock;
};

TEST_F(ScheduleRealClockSystemTest, OnceDateTwoSecondsAheadRunsItsRuleOnce) {
    // Whole seconds, as the date picker stores them.
    const QDateTime due =
        QDateTime::fromSecsSinceEpoch(realClock.now().toSecsSinceEpoch() + 3, QTimeZone::utc());
    AutomationRule rule = shellRule(QStringLiteral("At a moment"));
    rule.ruleData.instances = {instanceOf(ScheduleDateTimeTriggerProvider::key(),
                                          {{QStringLiteral("scheduleFrequency"), text("once")},
                                           {QStringLiteral("onceDate"), RuleComponentValue::date(due)}})};
    arm({rule});
    const auto runs = runsAfter(1);
    EXPECT_GE(realClock.now(), due);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ruleID, rule.id);
    EXPECT_EQ(runs[0].event.payload.values.at(QStringLiteral("trigger.schedule.date-time.scheduledDateTime")),
              RuleComponentValue::date(due));
    // Nothing more: a once schedule ends with its run.
    detail::spinUntil([] { return false; }, 1500ms);
    EXPECT_TRUE(recorder->runs->empty());
}

} // namespace
} // namespace mivo::test
