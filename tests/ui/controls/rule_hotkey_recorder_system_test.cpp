#include "platform/keyboard_holder.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "support/task_helpers.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProcess>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::xdotool;
constexpr auto spinUntil = test::spinFor;

/// The recorder on a real X server: the keyboard held through the X grab, keys from XTest.
class RuleHotkeyRecorderSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        UiEnvironment::set(root, UiEnvironment::defaults(&root));
        auto* layout = new QHBoxLayout(&root);
        layout->setContentsMargins(40, 40, 40, 40);
        recorder = new RuleInlineHotkeyRecorder(grab);
        layout->addWidget(recorder);
        QObject::connect(recorder, &RuleInlineHotkeyRecorder::hotkeyEdited,
                         [this](const std::optional<RuleHotkey>& hotkey) { edits.push_back(hotkey); });
        root.show();
        root.activateWindow();
        ASSERT_TRUE(spinUntil([&] { return root.isActiveWindow(); }));
        ASSERT_TRUE(holder.isStarted());
    }

    void clickRecorder() {
        const QPoint centre = recorder->mapToGlobal(recorder->rect().center());
        // xdotool's --sync waits for the pointer to move, forever when it already stands there
        // (a fresh display's pointer starts at its centre, where the window may put the recorder).
        QStringList move{QStringLiteral("mousemove")};
        if (QCursor::pos() != centre) {
            move << QStringLiteral("--sync");
        }
        xdotool(move << QString::number(centre.x()) << QString::number(centre.y()) << QStringLiteral("click")
                     << QStringLiteral("1"));
        // The click has arrived once the press reached the recorder (or beeped it away).
        test::detail::spinUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    /// A press delivered straight to the recorder (xdotool's pointer waits while another client
    /// holds the keyboard).
    void pressRecorder() {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), recorder->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(recorder, &event);
    }

    /// Whether another program can take the keyboard (soon: a release reaches the server a
    /// moment later), giving it back at once.
    bool keyboardIsFree() {
        if (holder.grabOnceFree() != QStringLiteral("granted")) {
            return false;
        }
        holder.release();
        return true;
    }

    X11KeyboardGrab grab;
    test::KeyboardHolder holder{QStringLiteral(MIVO_KEYBOARD_HOLDER)};
    QWidget root;
    RuleInlineHotkeyRecorder* recorder = nullptr;
    std::vector<std::optional<RuleHotkey>> edits;
};

TEST_F(RuleHotkeyRecorderSystemTest, RecordsSuperShiftKAndGivesTheKeyboardBack) {
    clickRecorder();
    ASSERT_TRUE(spinUntil([&] { return recorder->isRecording(); }));
    EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the recording holds the keyboard";

    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+k")});
    ASSERT_TRUE(spinUntil([&] { return !edits.empty(); }));
    using Mods = RuleHotkey::Modifiers;
    EXPECT_EQ(edits[0], (RuleHotkey{40, Mods{Mods::command, Mods::shift}, QStringLiteral("K")}));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(keyboardIsFree());

    // Ended by a click elsewhere in the window: the keyboard is free again too.
    clickRecorder();
    ASSERT_TRUE(spinUntil([&] { return recorder->isRecording(); }));
    const QPoint corner = root.mapToGlobal(QPoint(5, 5));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(corner.x()),
             QString::number(corner.y()), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return !recorder->isRecording(); }));
    EXPECT_TRUE(keyboardIsFree());
    EXPECT_EQ(edits.size(), 1u);
}

TEST_F(RuleHotkeyRecorderSystemTest, RecordsShiftWithADigitOrPunctuationAsTheUnshiftedKey) {
    // X reports the shifted keysyms ("!", "?"), which no key of the stored table carries.
    using Mods = RuleHotkey::Modifiers;
    const struct {
        const char* keys;
        RuleHotkey expected;
    } cases[] = {
        {"ctrl+shift+1", RuleHotkey{18, Mods{Mods::control, Mods::shift}, QStringLiteral("1")}},
        {"ctrl+shift+slash", RuleHotkey{44, Mods{Mods::control, Mods::shift}, QStringLiteral("/")}},
    };
    for (const auto& c : cases) {
        edits.clear();
        clickRecorder();
        ASSERT_TRUE(spinUntil([&] { return recorder->isRecording(); })) << c.keys;
        xdotool({QStringLiteral("key"), QString::fromLatin1(c.keys)});
        ASSERT_TRUE(spinUntil([&] { return !edits.empty(); })) << c.keys;
        EXPECT_EQ(edits[0], c.expected) << c.keys;
        EXPECT_FALSE(recorder->isRecording()) << c.keys;
    }
}

TEST_F(RuleHotkeyRecorderSystemTest, StaysIdleWhileAnotherProgramHoldsTheKeyboard) {
    ASSERT_EQ(holder.grabOnceFree(), QStringLiteral("granted"));
    pressRecorder();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(holder.release(), QStringLiteral("released"));

    pressRecorder();
    ASSERT_TRUE(spinUntil([&] { return recorder->isRecording(); }));
    recorder->recorder().setRecording(false);
    EXPECT_TRUE(keyboardIsFree());
}

} // namespace
} // namespace mivo
