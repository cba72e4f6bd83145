#include "platform/key_codes.h"
#include "platform/linux/x11_keyboard_monitor.h"
#include "support/task_helpers.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <vector>

namespace mivo {

// So that a failed comparison says which presses arrived.
void PrintTo(const ObservedKeyPress& press, std::ostream* out) {
    *out << "{keyCode " << (press.keyCode ? int(*press.keyCode) : -1) << ", modifiers "
         << int(press.modifiers) << (press.isFunctionKey ? ", function" : "") << ", \""
         << press.characters.toStdString() << "\"" << (press.isSynthetic ? ", synthetic" : "") << "}";
}

namespace {

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

/// Presses from xdotool, through the X server like a keyboard's (but from its XTEST device).
class X11KeyboardMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        // The US layout whatever an earlier test left, and the compose table of the locale.
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        qputenv("LC_ALL", "en_US.UTF-8");
        KeyboardMonitor::KeyHandler onKey = [this](const ObservedKeyPress& press) {
            presses.push_back(press);
        };
        KeyboardMonitor::PointerHandler onPointer = [this](int button) {
            buttons.push_back(button);
        };
        ASSERT_TRUE(test::runTask(monitor.start(std::move(onKey), std::move(onPointer)),
                                  std::chrono::milliseconds(10000)));
    }

    void TearDown() override {
        qunsetenv("LC_ALL");
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    /// Waits until `count` presses arrived (and a little longer, so that one too many shows).
    std::vector<ObservedKeyPress> pressesAfter(std::size_t count) {
        test::detail::spinUntil([&] { return presses.size() >= count; }, std::chrono::milliseconds(5000));
        test::detail::spinUntil([] { return false; }, std::chrono::milliseconds(200));
        return std::exchange(presses, {});
    }

    X11KeyboardMonitor monitor;
    std::vector<ObservedKeyPress> presses;
    std::vector<int> buttons;
};

TEST_F(X11KeyboardMonitorTest, ReportsKeysWithTheirCharactersAndModifiers) {
    xdotool({QStringLiteral("type"), QStringLiteral("aB")});
    std::vector<ObservedKeyPress> seen = pressesAfter(3); // a, Shift, B
    std::erase_if(seen, [](const ObservedKeyPress& press) { return press.characters.isEmpty(); });
    ASSERT_EQ(seen.size(), 2u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0], (ObservedKeyPress{0, 0, false, QStringLiteral("a"), true}));
    EXPECT_EQ(seen[1], (ObservedKeyPress{11, KeyModifier::shift, false, QStringLiteral("B"), true}));

    // Alt types nothing; Ctrl and Super are reported with the key; arrows are function keys.
    xdotool({QStringLiteral("key"), QStringLiteral("alt+c"), QStringLiteral("ctrl+c"),
             QStringLiteral("super+x"), QStringLiteral("Left"), QStringLiteral("Escape")});
    std::vector<ObservedKeyPress> keys = pressesAfter(8);
    // The modifier keys themselves have no stored key code.
    std::erase_if(keys, [](const ObservedKeyPress& press) { return !press.keyCode; });
    ASSERT_EQ(keys.size(), 5u) << testing::PrintToString(keys);
    SCOPED_TRACE(testing::PrintToString(keys));
    EXPECT_EQ(keys[0].keyCode, 8);
    EXPECT_EQ(keys[0].modifiers, KeyModifier::option);
    EXPECT_EQ(keys[0].characters, QString());
    EXPECT_EQ(keys[1].modifiers, KeyModifier::control);
    EXPECT_EQ(keys[2].modifiers, KeyModifier::command);
    EXPECT_TRUE(keys[3].isFunctionKey);
    EXPECT_EQ(keys[3].keyCode, 123);
    EXPECT_EQ(keys[4].keyCode, 53);
    EXPECT_FALSE(keys[4].isFunctionKey);
}

void setLayout(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST_F(X11KeyboardMonitorTest, DeadKeysComposeAndClicksAreReported) {
    // A layout with dead keys of its own, taken up while watching.
    setLayout({QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("intl")});
    test::detail::spinUntil([] { return false; }, std::chrono::milliseconds(300));
    xdotool({QStringLiteral("key"), QStringLiteral("dead_acute"), QStringLiteral("e")});
    std::vector<ObservedKeyPress> seen = pressesAfter(2);
    QString typed;
    for (const ObservedKeyPress& press : seen) {
        typed += press.characters;
    }
    EXPECT_EQ(typed, QStringLiteral("\u00e9"));

    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("click"), QStringLiteral("4")});
    test::detail::spinUntil([&] { return buttons.size() >= 2; }, std::chrono::milliseconds(5000));
    EXPECT_EQ(buttons, (std::vector<int>{1, 4}));

    monitor.stop();
    xdotool({QStringLiteral("type"), QStringLiteral("z")});
    EXPECT_TRUE(pressesAfter(1).empty());
}

} // namespace
} // namespace mivo
