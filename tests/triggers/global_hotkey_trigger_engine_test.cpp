#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_hotkey_center.h"
#include "triggers/global_hotkey_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

const QString kSuperAltH = QStringLiteral("keycode:4;modifiers:command,option;display:H");
// The same combination under another text, so another subscription key.
const QString kAltSuperH = QStringLiteral("keycode:4;modifiers:option,command;display:H");
const QString kCtrlAltK = QStringLiteral("keycode:40;modifiers:control,option;display:K");
const QString kSuperTab = QStringLiteral("keycode:48;modifiers:command;display:Tab");
const QString kSuperShiftTab = QStringLiteral("keycode:48;modifiers:command,shift;display:Tab");
const QString kSuperAltTab = QStringLiteral("keycode:48;modifiers:command,option;display:Tab");
const QString kShiftOnly = QStringLiteral("keycode:0;modifiers:shift;display:A");

constexpr HotkeyCombination kSuperAltHPress{4, KeyModifier::command | KeyModifier::option};
constexpr HotkeyCombination kCtrlAltKPress{40, KeyModifier::control | KeyModifier::option};
constexpr HotkeyCombination kSuperTabPress{48, KeyModifier::command};
constexpr HotkeyCombination kSuperAltTabPress{48, KeyModifier::command | KeyModifier::option};

class HotkeyTriggerProviderTest : public ::testing::Test {
protected:
    RuleTriggerSubscriptionKey hotkeyKey(const QString& text) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), HotkeyTriggerProvider::key(),
            RuleComponentConfiguration{{{QStringLiteral("key"), RuleComponentValue::string(text)}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }

    RuleTriggerSubscriptionKeySet keys(const QStringList& texts) const {
        RuleTriggerSubscriptionKeySet set;
        for (const QString& text : texts) {
            set.insert(hotkeyKey(text));
        }
        return set;
    }

    void update(const QStringList& texts) { runTask(provider.update(keys(texts))); }

    /// The failure `update` threw, or none.
    std::optional<RuleTriggerReconcileFailure> failedUpdate(const QStringList& texts) {
        try {
            update(texts);
        } catch (const RuleTriggerReconcileFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    void expectIdle() const {
        EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
        EXPECT_TRUE(provider.registrations().empty());
        EXPECT_TRUE(provider.subscriptionKeysByHotKeyIdentifier().empty());
        EXPECT_TRUE(provider.interceptedHotkeys().empty());
        EXPECT_FALSE(provider.hasEventHandler());
        EXPECT_FALSE(provider.monitor().isTapping());
        EXPECT_TRUE(hotkeys.heldCombinations().isEmpty());
    }

    std::map<RuleTriggerSubscriptionKey, quint32> identifiers() const {
        std::map<RuleTriggerSubscriptionKey, quint32> ids;
        for (const auto& [key, registration] : provider.registrations()) {
            ids.emplace(key, registration.hotKeyID);
        }
        return ids;
    }

    std::vector<RuleTriggerEvent> events() { return takeEvents(*provider.eventStream()); }

    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    SimulatedHotkeyCenter hotkeys;
    HotkeyTriggerProvider provider{hotkeys, clock};
};

TEST_F(HotkeyTriggerProviderTest, FailuresLeaveNothingArmedWhateverWasArmedBefore) {
    const struct {
        const char* name;
        std::function<void(SimulatedHotkeyCenter&)> arrange;
        QStringList texts;
        QString code;
        QString message;
    } cases[] = {
        {"a reserved shortcut the window manager holds",
         [](SimulatedHotkeyCenter& center) { center.holdForOtherClient(kSuperTabPress); },
         {kSuperAltH, kSuperTab},
         QStringLiteral("reserved_hotkey_monitor_start_failed"),
         QStringLiteral("The reserved global hotkey monitor could not be started.")},
        {"no global hotkeys on this desktop",
         [](SimulatedHotkeyCenter& center) { center.setSupported(false); },
         {kSuperAltH},
         QStringLiteral("hotkey_event_handler_install_failed"),
         QStringLiteral("The global hotkey event handler could not be installed.")},
    };
    for (const bool armedBefore : {false, true}) {
        for (const auto& c : cases) {
            if (armedBefore && c.code == u"hotkey_event_handler_install_failed") {
                continue; // what was installed stays installed
            }
            SCOPED_TRACE(std::string(c.name) + (armedBefore ? " after an armed set" : " from idle"));
            SimulatedHotkeyCenter center;
            HotkeyTriggerProvider fresh{center, clock};
            if (armedBefore) {
                runTask(fresh.update(keys({kSuperAltH, kSuperShiftTab})));
                ASSERT_EQ(center.heldCombinations().size(), 2);
            }
            if (c.arrange) {
                c.arrange(center);
            }
            const quint32 nextBefore = fresh.nextHotKeyIdentifier();
            try {
                runTask(fresh.update(keys(c.texts)));
                ADD_FAILURE() << "update did not throw";
            } catch (const RuleTriggerReconcileFailure& failure) {
                EXPECT_EQ(failure.code(), c.code);
                EXPECT_EQ(failure.message(), c.message);
                EXPECT_EQ(failure.componentKey(), HotkeyTriggerProvider::key());
                EXPECT_FALSE(failure.underlyingError());
            }
            EXPECT_TRUE(fresh.activeSubscriptions().isEmpty());
            EXPECT_TRUE(fresh.registrations().empty());
            EXPECT_FALSE(fresh.monitor().isTapping());
            EXPECT_TRUE(center.heldCombinations().isEmpty());
            // The next attempt goes on with fresh identifiers.
            center.setSupported(true);
            center.releaseForOtherClient(kSuperTabPress);
            runTask(fresh.update(keys({kSuperAltH, kCtrlAltK})));
            for (const auto& [key, registration] : fresh.registrations()) {
                EXPECT_GE(registration.hotKeyID, nextBefore);
            }
        }
    }
}

TEST_F(HotkeyTriggerProviderTest, AKeyWithoutAPrimaryModifierFailsOnlyItself) {
    hotkeys.holdForOtherClient(kCtrlAltKPress);
    const auto failure = failedUpdate({kSuperAltH, kCtrlAltK, kShiftOnly});
    ASSERT_TRUE(failure);
    const auto parts = failure->each();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].code(), QStringLiteral("hotkey_subscription_invalid"));
    EXPECT_EQ(parts[0].message(), QStringLiteral("The global hotkey configuration is invalid."));
    EXPECT_EQ(parts[0].subscriptionKeys(), keys({kShiftOnly}));
    EXPECT_EQ(parts[1].code(), QStringLiteral("hotkey_registration_failed"));
    EXPECT_EQ(parts[1].subscriptionKeys(), keys({kCtrlAltK}));
    EXPECT_FALSE(failure->isWorthRetrying() || parts[1].isWorthRetrying());

    EXPECT_EQ(provider.activeSubscriptions(), keys({kSuperAltH}));
    hotkeys.press(kSuperAltHPress);
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(HotkeyTriggerProviderTest, ARefusedCombinationFailsOnlyItsOwnKeyAndIsAskedForAgain) {
    const QStringList texts{kSuperAltH, kCtrlAltK, kSuperAltTab, kSuperTab};
    hotkeys.holdForOtherClient(kCtrlAltKPress);
    const auto failure = failedUpdate(texts);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("hotkey_registration_failed"));
    EXPECT_EQ(failure->message(), QStringLiteral("The global hotkey could not be registered."));
    EXPECT_EQ(failure->componentKey(), HotkeyTriggerProvider::key());
    EXPECT_EQ(failure->subscriptionKeys(), keys({kCtrlAltK}));

    // The granted ones are held and fire; the refused one is not active.
    EXPECT_EQ(provider.activeSubscriptions(), keys({kSuperAltH, kSuperAltTab, kSuperTab}));
    EXPECT_EQ(hotkeys.heldCombinations().size(), 3);
    EXPECT_TRUE(provider.hasEventHandler());
    EXPECT_TRUE(provider.monitor().isTapping());
    hotkeys.press(kSuperAltHPress);
    hotkeys.press(kSuperAltTabPress);
    hotkeys.press(kSuperTabPress);
    hotkeys.press(kCtrlAltKPress);
    std::vector<RuleTriggerSubscriptionKey> fired;
    for (const RuleTriggerEvent& event : events()) {
        fired.push_back(event.subscriptionKey);
    }
    EXPECT_EQ(fired, (std::vector{hotkeyKey(kSuperAltH), hotkeyKey(kSuperAltTab), hotkeyKey(kSuperTab)}));

    // The same set again (the registry's retry) keeps what was granted and asks for the refused
    // combination alone, using another identifier up.
    const auto granted = identifiers();
    const quint32 nextBefore = provider.nextHotKeyIdentifier();
    const auto again = failedUpdate(texts);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *failure);
    EXPECT_EQ(identifiers(), granted);
    EXPECT_EQ(provider.nextHotKeyIdentifier(), nextBefore + 1);

    // Once the other client lets go the next update takes it.
    hotkeys.releaseForOtherClient(kCtrlAltKPress);
    EXPECT_EQ(failedUpdate(texts), std::nullopt);
    EXPECT_EQ(provider.activeSubscriptions(), keys(texts));
    hotkeys.press(kCtrlAltKPress);
    const auto pressed = events();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].subscriptionKey, hotkeyKey(kCtrlAltK));
}

TEST_F(HotkeyTriggerProviderTest, OnlySuperTabAndSuperShiftTabGoToTheMonitor) {
    update({kSuperTab, kSuperShiftTab, kSuperAltTab});
    ASSERT_EQ(provider.registrations().size(), 1u);
    EXPECT_EQ(provider.registrations().begin()->first, hotkeyKey(kSuperAltTab));
    EXPECT_EQ(provider.interceptedHotkeys().size(), 2u);
    EXPECT_TRUE(provider.interceptedHotkeys().contains(hotkeyKey(kSuperTab)));
    EXPECT_TRUE(provider.monitor().isTapping());
    EXPECT_TRUE(provider.hasEventHandler());
    EXPECT_EQ(provider.activeSubscriptions().size(), 3);

    update({kSuperTab});
    EXPECT_TRUE(provider.registrations().empty());
    EXPECT_FALSE(provider.hasEventHandler());
    EXPECT_TRUE(provider.monitor().isTapping());
    EXPECT_EQ(hotkeys.heldCombinations(), QList<HotkeyCombination>{kSuperTabPress});
}

TEST_F(HotkeyTriggerProviderTest, KeptKeysKeepTheirIdentifiersAndAnEmptySetReleasesEverything) {
    update({kSuperAltH, kCtrlAltK, kSuperTab});
    const auto first = identifiers();
    ASSERT_EQ(first.size(), 2u);
    update({kSuperAltH, kCtrlAltK, kSuperTab});
    EXPECT_EQ(identifiers(), first);
    EXPECT_EQ(hotkeys.grabRequests(), 3);

    update({kSuperAltH});
    EXPECT_EQ(identifiers(), (std::map<RuleTriggerSubscriptionKey, quint32>{
                                 {hotkeyKey(kSuperAltH), first.at(hotkeyKey(kSuperAltH))}}));
    EXPECT_EQ(hotkeys.heldCombinations(), QList<HotkeyCombination>{kSuperAltHPress});

    update({});
    expectIdle();
}

TEST_F(HotkeyTriggerProviderTest, EveryPressOfAKeyIsAnEventOfItsOwnTime) {
    using namespace std::chrono_literals;
    update({kSuperAltH});
    const QDateTime first = clock.now();
    hotkeys.press(kSuperAltHPress);
    clock.advance(5s);
    hotkeys.press(kSuperAltHPress);
    const auto yielded = events();
    ASSERT_EQ(yielded.size(), 2u);
    EXPECT_EQ(yielded[0].timestamp, first);
    EXPECT_EQ(yielded[1].timestamp, first.addSecs(5));
    EXPECT_EQ(yielded[1].subscriptionKey, yielded[0].subscriptionKey);
    EXPECT_EQ(yielded[1].diagnosticDetails, yielded[0].diagnosticDetails);
}

TEST_F(HotkeyTriggerProviderTest, APressYieldsOneEventForItsOwnKeyOnceWhileHeld) {
    update({kSuperAltH, kCtrlAltK});
    hotkeys.press(kSuperAltHPress);
    hotkeys.repeat(kSuperAltHPress);
    const auto yielded = events();
    ASSERT_EQ(yielded.size(), 1u);
    EXPECT_EQ(yielded[0].subscriptionKey, hotkeyKey(kSuperAltH));
    EXPECT_EQ(yielded[0].componentKey, HotkeyTriggerProvider::key());
    EXPECT_TRUE(yielded[0].payload.values.empty());
    const auto& details = yielded[0].diagnosticDetails;
    EXPECT_EQ(details.at(QStringLiteral("hotkeySource")),
              RuleLoggerLoggedValue::string(QStringLiteral("carbonRegistration")));
    EXPECT_EQ(details.at(QStringLiteral("systemShortcutConsumed")), RuleLoggerLoggedValue::boolean(false));
    EXPECT_TRUE(details.contains(QStringLiteral("event")));

    update({});
    hotkeys.press(kSuperAltHPress);
    EXPECT_TRUE(events().empty());
}

TEST_F(HotkeyTriggerProviderTest, AReservedPressIsConsumedAndEveryRepeatFires) {
    update({kSuperTab, kSuperAltTab});
    hotkeys.press(kSuperTabPress);
    hotkeys.repeat(kSuperTabPress);
    const auto yielded = events();
    ASSERT_EQ(yielded.size(), 2u);
    for (const auto& event : yielded) {
        EXPECT_EQ(event.subscriptionKey, hotkeyKey(kSuperTab));
        EXPECT_EQ(event.diagnosticDetails.at(QStringLiteral("hotkeySource")),
                  RuleLoggerLoggedValue::string(QStringLiteral("accessibilityEventTap")));
        EXPECT_EQ(event.diagnosticDetails.at(QStringLiteral("systemShortcutConsumed")),
                  RuleLoggerLoggedValue::boolean(true));
    }
    // Super+Alt+Tab is its own, ordinary hotkey: it never matches the stored Super+Tab.
    hotkeys.press(kSuperAltTabPress);
    const auto ordinary = events();
    ASSERT_EQ(ordinary.size(), 1u);
    EXPECT_EQ(ordinary[0].subscriptionKey, hotkeyKey(kSuperAltTab));
}

TEST_F(HotkeyTriggerProviderTest, TwoKeysWithOneCombinationShareOneGrabAndBothFire) {
    update({kSuperAltH, kAltSuperH});
    EXPECT_EQ(hotkeys.grabRequests(), 1);
    hotkeys.press(kSuperAltHPress);
    auto yielded = events();
    ASSERT_EQ(yielded.size(), 2u);
    EXPECT_NE(yielded[0].subscriptionKey, yielded[1].subscriptionKey);

    update({kAltSuperH});
    EXPECT_EQ(hotkeys.heldCombinations(), QList<HotkeyCombination>{kSuperAltHPress});
    hotkeys.press(kSuperAltHPress);
    yielded = events();
    ASSERT_EQ(yielded.size(), 1u);
    EXPECT_EQ(yielded[0].subscriptionKey, hotkeyKey(kAltSuperH));
}

TEST_F(HotkeyTriggerProviderTest, ShutdownReleasesEverythingAndFinishesTheStream) {
    update({kSuperAltH, kSuperTab});
    runTask(provider.shutdown());
    expectIdle();
    EXPECT_TRUE(provider.eventStream()->isFinished());
}

} // namespace
} // namespace mivo::test
