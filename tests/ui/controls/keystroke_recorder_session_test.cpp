#include "ui/controls/keystroke_recorder_session.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

constexpr quint16 shiftMask = 0x01;
constexpr quint16 lockMask = 0x02;
constexpr quint16 mod4Mask = 0x40;
constexpr quint32 superKey = 0xffeb;
constexpr quint32 shiftKey = 0xffe1;

struct Key {
    bool press;
    quint32 keysym;
    quint16 state;
};

struct Recording {
    int beeps = 0;
    std::optional<RuleKeystroke> committed;
    /// The index of the event that committed, or -1.
    int committedAt = -1;
};

Recording record(bool requiresPrimaryModifier, const std::vector<Key>& keys) {
    KeystrokeRecorderSession session(requiresPrimaryModifier);
    Recording run;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto outcome =
            session.handle(KeyboardGrab::readKey(keys[i].press, keys[i].keysym, keys[i].state));
        run.beeps += outcome.beep ? 1 : 0;
        if (outcome.commit) {
            EXPECT_FALSE(run.committed) << "committed twice";
            run.committed = outcome.commit;
            run.committedAt = static_cast<int>(i);
        }
    }
    return run;
}

TEST(KeystrokeRecorderSessionTest, CommitsOnceTheKeyAndEveryModifierAreUp) {
    using Mods = RuleHotkey::Modifiers;
    const RuleKeystroke superShiftK(40, Mods{Mods::command, Mods::shift}, QStringLiteral("K"));
    struct Case {
        const char* name;
        bool requiresPrimaryModifier;
        std::vector<Key> keys;
        int beeps;
        std::optional<RuleKeystroke> committed;
        int committedAt;
    };
    const std::vector<Case> cases = {
        {"Super+Shift+K, K released first",
         true,
         {{true, superKey, 0},
          {true, shiftKey, mod4Mask},
          {true, 'K', mod4Mask | shiftMask},
          {false, 'K', mod4Mask | shiftMask},
          {false, shiftKey, mod4Mask | shiftMask},
          {false, superKey, mod4Mask}},
         0,
         superShiftK,
         5},
        {"K released while Super is held waits for Super",
         true,
         {{true, superKey, 0}, {true, 'k', mod4Mask}, {false, 'k', mod4Mask}, {false, superKey, mod4Mask}},
         0,
         RuleKeystroke(40, Mods{Mods::command}, QStringLiteral("K")),
         3},
        {"Shift+K is no hotkey",
         true,
         {{true, shiftKey, 0}, {true, 'K', shiftMask}, {false, 'K', shiftMask}, {false, shiftKey, shiftMask}},
         1,
         std::nullopt,
         -1},
        {"K alone is no hotkey", true, {{true, 'k', 0}, {false, 'k', 0}}, 1, std::nullopt, -1},
        {"K alone is a keystroke; Caps Lock does not hold it",
         false,
         {{true, 'k', lockMask}, {false, 'k', lockMask}},
         0,
         RuleKeystroke(40, Mods{}, QStringLiteral("K")),
         1},
        {"Escape is a keystroke",
         false,
         {{true, 0xff1b, 0}, {false, 0xff1b, 0}},
         0,
         RuleKeystroke(53, Mods{}, QStringLiteral("Escape")),
         1},
        {"a second key is ignored and the first committed",
         false,
         {{true, 'a', 0}, {true, 'b', 0}, {false, 'b', 0}, {false, 'a', 0}},
         0,
         RuleKeystroke(0, Mods{}, QStringLiteral("A")),
         3},
        {"a key without a stored code beeps; recording goes on",
         false,
         {{true, 0x20ac, 0}, {false, 0x20ac, 0}, {true, 'a', 0}, {false, 'a', 0}},
         1,
         RuleKeystroke(0, Mods{}, QStringLiteral("A")),
         3},
    };
    for (const Case& c : cases) {
        const Recording run = record(c.requiresPrimaryModifier, c.keys);
        EXPECT_EQ(run.beeps, c.beeps) << c.name;
        EXPECT_EQ(run.committed, c.committed) << c.name;
        EXPECT_EQ(run.committedAt, c.committedAt) << c.name;
    }
}

TEST(KeystrokeRecorderSessionTest, BridgesHotkeysAndKeystrokes) {
    using Mods = RuleHotkey::Modifiers;
    const RuleHotkey hotkey{40, Mods{Mods::command, Mods::shift}, QStringLiteral(" k ")};
    const auto keystroke = keystrokeOfHotkey(hotkey);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->keyDisplay(), u"K");
    EXPECT_EQ(hotkeyOfKeystroke(*keystroke), (RuleHotkey{40, hotkey.modifiers, QStringLiteral("K")}));
    EXPECT_EQ(hotkeyLabelText(keystroke->combination()), QStringLiteral("Shift+Super+K"));
    EXPECT_EQ(keystrokeOfHotkey(RuleHotkey{0x10000, Mods{Mods::command}, QStringLiteral("X")}), std::nullopt);
    EXPECT_EQ(keystrokeOfHotkey(std::nullopt), std::nullopt);
}

} // namespace
} // namespace mivo
