#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "engine/triggers/typed_string_test_keys.h"
#include "platform/key_codes.h"
#include "platform/sim/simulated_platform.h"
#include "support/task_helpers.h"
#include "triggers/typed_string_keyboard_monitor.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Support = TypedStringTriggerSupport;
using enum TypedStringMatchCase;

constexpr quint16 kBackSpace = 51;
constexpr quint16 kEscape = 53;
constexpr quint16 kReturn = 36;
constexpr quint16 kTab = 48;
constexpr quint16 kLeftArrow = 123;
constexpr quint16 kC = 8;
constexpr quint16 kX = 7;

class TypedStringKeyboardMonitorTest : public ::testing::Test {
protected:
    TypedStringKeyboardMonitorTest() {
        sim.workspace.addApplication({5, QStringLiteral("org.example.Notes"), {}, QStringLiteral("Notes")});
        sim.windowSystem.setWindows({{1, 5, QStringLiteral("One"), QRect(0, 0, 10, 10), false},
                                     {2, 5, QStringLiteral("Two"), QRect(0, 0, 10, 10), false}});
        sim.windowSystem.setActiveWindow(1);
    }

    bool start(const std::vector<std::pair<QString, TypedStringMatchCase>>& targets) {
        return runTask(
            monitor.start(typedStringSubscriptions(targets), [this](const Support::InputEvent& event) {
                fired.push_back(std::get<Support::Trigger>(event));
            }));
    }

    /// The targets of every trigger so far, in order, "+" between those of one trigger.
    QStringList firedTargets() const {
        QStringList targets;
        for (const Support::Trigger& trigger : fired) {
            QStringList names;
            for (const Support::Match& match : trigger.matches) {
                names.append(match.targetString);
            }
            names.sort();
            targets.append(names.join(u'+'));
        }
        return targets;
    }

    SimulatedPlatform sim;
    FocusedWindowHistoryStore history;
    WorkspaceApplicationMonitor applications{sim.workspace};
    FocusedWindowMonitor focus{&sim.windowSystem, &sim.workspace, applications, history};
    bool editingOwnTextView = false;
    TypedStringKeyboardMonitor monitor{&sim.keyboardMonitor, &sim.input, focus, [this] {
                                           return editingOwnTextView;
                                       }};
    std::vector<Support::Trigger> fired;
};

TEST_F(TypedStringKeyboardMonitorTest, ACompletedTargetIsErasedThenFires) {
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    sim.keyboardMonitor.type(QStringLiteral("ab"));
    EXPECT_TRUE(fired.empty());
    sim.keyboardMonitor.type(QStringLiteral("c"));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0],
              (Support::Trigger{{{typedStringKey(QStringLiteral("abc"), exact), QStringLiteral("abc")}},
                                QStringLiteral("abc"),
                                QString()}));
    // The completing key reached the window too: three BackSpaces.
    EXPECT_EQ(sim.input.pressedKeys(), (QList<quint16>{kBackSpace, kBackSpace, kBackSpace}));
    EXPECT_EQ(monitor.recentTypedBuffer(), QString());

    // Our BackSpaces come back from the synthetic keyboard and leave new typing alone; one
    // more synthetic BackSpace is another program's.
    sim.keyboardMonitor.type(QStringLiteral("xy"));
    for (int i = 0; i < 3; ++i) {
        sim.keyboardMonitor.pressKey(kBackSpace, 0, true);
    }
    EXPECT_EQ(monitor.recentTypedBuffer(), QStringLiteral("xy"));
    sim.keyboardMonitor.pressKey(kBackSpace, 0, true);
    EXPECT_EQ(monitor.recentTypedBuffer(), QStringLiteral("x"));
}

TEST_F(TypedStringKeyboardMonitorTest, TheBufferKeepsTheLongestTargetsLength) {
    ASSERT_TRUE(start({{QStringLiteral("vwxyz"), exact}, {QStringLiteral("ab"), exact}}));
    sim.keyboardMonitor.type(QStringLiteral("0123456789"));
    EXPECT_EQ(monitor.recentTypedBuffer(), QStringLiteral("56789"));
    monitor.updateSubscriptions(typedStringSubscriptions({{QStringLiteral("abc"), exact}}));
    EXPECT_EQ(monitor.recentTypedBuffer(), QStringLiteral("789"));
    monitor.updateSubscriptions({});
    sim.keyboardMonitor.type(QStringLiteral("ab"));
    EXPECT_EQ(monitor.recentTypedBuffer(), QString());
    EXPECT_TRUE(fired.empty());
}

TEST_F(TypedStringKeyboardMonitorTest, WhatComesBetweenDecidesWhetherTheTypingGoesOn) {
    const struct {
        const char* name;
        std::function<void(SimulatedPlatform&)> between;
        bool fires;
    } cases[] = {
        {"Escape", [](SimulatedPlatform& t) { t.keyboardMonitor.pressKey(kEscape); }, false},
        {"Ctrl+C", [](SimulatedPlatform& t) { t.keyboardMonitor.pressKey(kC, KeyModifier::control); }, false},
        {"Super+X", [](SimulatedPlatform& t) { t.keyboardMonitor.pressKey(kX, KeyModifier::command); },
         false},
        {"an arrow", [](SimulatedPlatform& t) { t.keyboardMonitor.pressKey(kLeftArrow); }, false},
        {"a left click", [](SimulatedPlatform& t) { t.keyboardMonitor.click(1); }, false},
        {"a right click", [](SimulatedPlatform& t) { t.keyboardMonitor.click(3); }, false},
        {"another window", [](SimulatedPlatform& t) { t.windowSystem.setActiveWindow(2); }, false},
        {"Return",
         [](SimulatedPlatform& t) {
             t.keyboardMonitor.press({kReturn, 0, false, QStringLiteral("\r"), false});
         },
         true},
        {"Tab",
         [](SimulatedPlatform& t) {
             t.keyboardMonitor.press({kTab, 0, false, QStringLiteral("\t"), false});
         },
         true},
        {"Shift alone",
         [](SimulatedPlatform& t) {
             t.keyboardMonitor.press({56, KeyModifier::shift, false, {}, false});
         },
         true},
        {"the wheel", [](SimulatedPlatform& t) { t.keyboardMonitor.click(4); }, true},
        {"a BackSpace after a stray x",
         [](SimulatedPlatform& t) {
             t.keyboardMonitor.type(QStringLiteral("x"));
             t.keyboardMonitor.pressKey(kBackSpace);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.windowSystem.setActiveWindow(1);
        fired.clear();
        ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
        sim.keyboardMonitor.type(QStringLiteral("ab"));
        c.between(sim);
        sim.keyboardMonitor.type(QStringLiteral("c"));
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u);
        monitor.stop();
    }
}

TEST_F(TypedStringKeyboardMonitorTest, AltTypesNothingAndKeepsTheTyping) {
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    sim.keyboardMonitor.type(QStringLiteral("ab"));
    // The backend reports no characters for a press with Alt.
    sim.keyboardMonitor.press({kC, KeyModifier::option, false, {}, false});
    EXPECT_EQ(monitor.recentTypedBuffer(), QStringLiteral("ab"));
    EXPECT_TRUE(fired.empty());
    sim.keyboardMonitor.type(QStringLiteral("c"));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TypedStringKeyboardMonitorTest, TypingInOwnTextFieldsNeverFiresAndEndsTheTyping) {
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    sim.keyboardMonitor.type(QStringLiteral("ab"));
    editingOwnTextView = true;
    sim.keyboardMonitor.type(QStringLiteral("abc"));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(monitor.recentTypedBuffer(), QString());
    editingOwnTextView = false;
    sim.keyboardMonitor.type(QStringLiteral("c"));
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(sim.input.pressedKeys().isEmpty());
}

TEST_F(TypedStringKeyboardMonitorTest, EqualLongestTargetsFireTogetherWithOneErasure) {
    ASSERT_TRUE(
        start({{QStringLiteral("Hi"), exact}, {QStringLiteral("Hi"), ignore}, {QStringLiteral("i"), exact}}));
    sim.keyboardMonitor.type(QStringLiteral("xHi"));
    EXPECT_EQ(firedTargets(), QStringList{QStringLiteral("Hi+Hi")});
    EXPECT_EQ(fired[0].recentTypedText, QStringLiteral("Hi")); // the longest target's length
    EXPECT_EQ(sim.input.pressedKeys().size(), 2);
    fired.clear();
    sim.keyboardMonitor.type(QStringLiteral("xhi"));
    EXPECT_EQ(firedTargets(), QStringList{QStringLiteral("Hi")});
}

TEST_F(TypedStringKeyboardMonitorTest, APressThatTypesSeveralCharactersKeepsWhatCameBeforeTheTarget) {
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    sim.keyboardMonitor.press({std::nullopt, 0, false, QStringLiteral("xabc"), false});
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].retainedCurrentInput, QStringLiteral("x"));
    EXPECT_EQ(fired[0].recentTypedText, QStringLiteral("abc"));
}

TEST_F(TypedStringKeyboardMonitorTest, NothingFiresWhenTheTargetCannotBeErased) {
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    sim.input.setFailure(InputInjectionError::Case::unavailable);
    sim.keyboardMonitor.type(QStringLiteral("abc"));
    EXPECT_TRUE(fired.empty());
}

TEST_F(TypedStringKeyboardMonitorTest, ARefusedWatchClearsEverythingAndStopEndsIt) {
    sim.keyboardMonitor.setStartRefused(true);
    EXPECT_FALSE(start({{QStringLiteral("abc"), exact}}));
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(monitor.maximumTargetLength(), 0);
    EXPECT_FALSE(focus.isMonitoring());

    sim.keyboardMonitor.setStartRefused(false);
    ASSERT_TRUE(start({{QStringLiteral("abc"), exact}}));
    EXPECT_TRUE(focus.isMonitoring());
    sim.keyboardMonitor.type(QStringLiteral("ab"));
    monitor.stop();
    EXPECT_FALSE(sim.keyboardMonitor.isRunning());
    EXPECT_FALSE(focus.isMonitoring());
    EXPECT_EQ(monitor.recentTypedBuffer(), QString());
    sim.keyboardMonitor.type(QStringLiteral("c"));
    EXPECT_TRUE(fired.empty());
}

} // namespace
} // namespace mivo::test
