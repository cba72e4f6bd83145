#include "../../widgets/widget_screenshots.h"
#include "analytics_fixture.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "shared/localization.h"
#include "ui/controls/rule_hotkey_recorder.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace mivo::test {
namespace {

constexpr quint16 shiftMask = 0x01;
constexpr quint16 mod4Mask = 0x40;
constexpr quint32 superKey = 0xffeb;
constexpr quint32 shiftKey = 0xffe1;

/// A key event as X delivers it: the keysym and the state before the event; Qt's own key and
/// modifiers are left empty, since the recorder never reads them.
void sendKey(QWidget& target, bool press, quint32 keysym, quint16 state) {
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
                    quint32{0}, keysym, quint32{state});
    QApplication::sendEvent(&target, &event);
}

void press(QWidget& target) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

/// A mouse release `outside` points beyond the right edge of `control`, delivered to its window.
void releaseBeside(QWidget& control, int outside) {
    QWidget* window = control.window();
    const QPointF global =
        control.mapToGlobal(QPointF(control.width() - 1 + outside, control.height() / 2.0));
    QMouseEvent event(QEvent::MouseButtonRelease, window->mapFromGlobal(global), global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

class RuleHotkeyRecorderTest : public AnalyticsFixture {
protected:
    RuleHotkeyRecorderTest() {
        UiEnvironment::set(
            root, UiEnvironment::defaults(&root).with<ComponentEditorAnalyticsContextKey>(editorContext()));
        auto* layout = new QHBoxLayout(&root);
        layout->setContentsMargins(20, 20, 20, 20);
        recorder = new RuleInlineHotkeyRecorder(grab);
        layout->addWidget(recorder);
        QObject::connect(recorder, &RuleInlineHotkeyRecorder::hotkeyEdited,
                         [this](const std::optional<RuleHotkey>& hotkey) { edits.push_back(hotkey); });
        root.show();
    }

    void typeSuperShiftK() {
        sendKey(*recorder, true, superKey, 0);
        sendKey(*recorder, true, shiftKey, mod4Mask);
        sendKey(*recorder, true, 'K', mod4Mask | shiftMask);
        sendKey(*recorder, false, 'K', mod4Mask | shiftMask);
        sendKey(*recorder, false, shiftKey, mod4Mask | shiftMask);
        EXPECT_EQ(recorder->labelText(), u"Type Shortcut") << "Super is still down";
        sendKey(*recorder, false, superKey, mod4Mask);
    }

    SimulatedKeyboardGrab grab;
    QWidget root;
    RuleInlineHotkeyRecorder* recorder = nullptr;
    std::vector<std::optional<RuleHotkey>> edits;
};

const QString openEvent = QStringLiteral("Component Editor - Open Parameter Control");
const QString closeEvent = QStringLiteral("Component Editor - Close Parameter Control");
const QString changeEvent = QStringLiteral("Component Editor - Change Parameter");
const QString updatedEvent = QStringLiteral("Rule - Component Updated");

TEST_F(RuleHotkeyRecorderTest, RecordsACombinationOnceEveryKeyIsUp) {
    EXPECT_EQ(recorder->labelText(), u"Shortcut");
    press(*recorder);
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(grab.holder(), root.windowHandle());
    EXPECT_TRUE(recorder->isActive());
    QCoreApplication::sendPostedEvents(); // the window takes the longer label's width
    saveWidgetScreenshot(root, QStringLiteral("hotkey_recorder_recording_light"));
    UiEnvironment::set(root, UiEnvironment::of(&root).withPalette(AppPalette::dark()));
    QCoreApplication::sendPostedEvents();
    saveWidgetScreenshot(root, QStringLiteral("hotkey_recorder_recording_dark"));

    typeSuperShiftK();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(grab.isHeld());
    using Mods = RuleHotkey::Modifiers;
    const RuleHotkey expected{40, Mods{Mods::command, Mods::shift}, QStringLiteral("K")};
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], expected);
    EXPECT_EQ(recorder->labelText(), QStringLiteral("Shift+Super+K"));
    EXPECT_EQ(trackedNames(), (QStringList{openEvent, changeEvent, updatedEvent, closeEvent}));
    const auto events = tracked();
    EXPECT_EQ(events[1].second.value(QStringLiteral("change_type")), text("record"));
    EXPECT_EQ(events[1].second.value(QStringLiteral("control_type")), text("hotkey_recorder"));
    EXPECT_EQ(events[3].second.value(QStringLiteral("close_reason")), text("complete_or_cancel"));

    // The same combination again writes nothing, and the recording still closes.
    press(*recorder);
    typeSuperShiftK();
    EXPECT_EQ(edits.size(), 1u);
    EXPECT_EQ(trackedNames().mid(4), (QStringList{openEvent, closeEvent}));
}

TEST_F(RuleHotkeyRecorderTest, RefusesKeysWithoutCommandOptionOrControl) {
    press(*recorder);
    for (const auto& keys :
         {std::vector<std::tuple<bool, quint32, quint16>>{{true, shiftKey, 0},
                                                          {true, 'K', shiftMask},
                                                          {false, 'K', shiftMask},
                                                          {false, shiftKey, shiftMask}},
          std::vector<std::tuple<bool, quint32, quint16>>{{true, 'k', 0}, {false, 'k', 0}}}) {
        for (const auto& [down, keysym, state] : keys) {
            sendKey(*recorder, down, keysym, state);
        }
    }
    EXPECT_EQ(grab.beeps(), 2);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(edits.empty());
}

TEST_F(RuleHotkeyRecorderTest, SaysWhyRefusedKeysWereNotTaken) {
    constexpr quint32 f7Key = 0xffc4;
    EXPECT_TRUE(recorder->refusalText().isEmpty());
    press(*recorder);
    const QColor recordingColor = recorder->findChild<RuleInlineTextLabel*>()->color();
    sendKey(*recorder, true, shiftKey, 0);
    sendKey(*recorder, true, f7Key, shiftMask);
    sendKey(*recorder, false, f7Key, shiftMask);
    sendKey(*recorder, false, shiftKey, shiftMask);
    ASSERT_TRUE(recorder->isRecording());
    const QString why = QStringLiteral("Shift+F7 needs Ctrl, Alt or Super");
    EXPECT_EQ(recorder->labelText(), why);
    EXPECT_EQ(recorder->toolTip(), why);
    EXPECT_EQ(recorder->accessibleDescription(), why);
    const auto* label = recorder->findChild<RuleInlineTextLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), why);
    EXPECT_EQ(label->color(), appPaletteOf(recorder).dangerForeground);
    EXPECT_NE(label->color(), recordingColor);
    // The chip asks for the room to say it all (a sentence row gives it, wrapping).
    QCoreApplication::sendPostedEvents();
    root.adjustSize();
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(why));
    EXPECT_EQ(label->shownText(), why);
    saveWidgetScreenshot(root, QStringLiteral("hotkey_recorder_refused_light"));
    EXPECT_NE(
        localizedAppStringIn(AppLanguage::SimplifiedChinese, QStringLiteral("hotkey-recorder.refused"), why),
        why);

    // A combination that is taken ends the refusal with the recording.
    sendKey(*recorder, true, superKey, 0);
    sendKey(*recorder, true, 'K', mod4Mask);
    sendKey(*recorder, false, 'K', mod4Mask);
    sendKey(*recorder, false, superKey, mod4Mask);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->labelText(), QStringLiteral("Super+K"));
    EXPECT_TRUE(recorder->refusalText().isEmpty());
    EXPECT_TRUE(recorder->toolTip().isEmpty());
    EXPECT_NE(label->color(), appPaletteOf(recorder).dangerForeground);

    // A recording left after a refusal leaves the chip as it was.
    press(*recorder);
    sendKey(*recorder, true, f7Key, 0);
    sendKey(*recorder, false, f7Key, 0);
    EXPECT_EQ(recorder->labelText(), QStringLiteral("F7 needs Ctrl, Alt or Super"));
    releaseBeside(*recorder, 10);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->labelText(), QStringLiteral("Super+K"));
    EXPECT_TRUE(recorder->toolTip().isEmpty());
    EXPECT_EQ(edits.size(), 1u);
}

TEST_F(RuleHotkeyRecorderTest, EndsUnchangedOnAClickOutsideOrWhenTheWindowIsLeft) {
    press(*recorder);
    releaseBeside(*recorder, 2);
    EXPECT_TRUE(recorder->isRecording()) << "2 points outside still counts as the control";
    releaseBeside(*recorder, 4);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(grab.isHeld());

    press(*recorder);
    sendKey(*recorder, true, superKey, 0);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&root, &deactivate);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(grab.isHeld());

    press(*recorder);
    recorder->hide();
    EXPECT_FALSE(grab.isHeld());
    EXPECT_TRUE(edits.empty());
}

TEST_F(RuleHotkeyRecorderTest, ARefusedGrabBeepsAndStaysIdle) {
    grab.setGrants(false);
    press(*recorder);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(grab.beeps(), 1);
    EXPECT_TRUE(trackedNames().isEmpty());
}

TEST(RuleInlineKeystrokeContentTest, RecordsAnyKeyWithOrWithoutModifiers) {
    SimulatedKeyboardGrab grab;
    QWidget root;
    auto* layout = new QHBoxLayout(&root);
    auto* content = new RuleInlineKeystrokeContent(grab);
    layout->addWidget(content);
    std::vector<RuleKeystroke> recorded;
    QObject::connect(content, &RuleInlineKeystrokeContent::keystrokeEdited,
                     [&](const RuleKeystroke& keystroke) { recorded.push_back(keystroke); });
    root.show();
    EXPECT_EQ(content->labelText(), u"Click to record");
    press(*content);
    EXPECT_EQ(content->labelText(), u"Press a key or shortcut");
    sendKey(*content, true, 'k', 0);
    sendKey(*content, false, 'k', 0);
    press(*content);
    sendKey(*content, true, 0xff1b, 0);
    sendKey(*content, false, 0xff1b, 0);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0], RuleKeystroke(40, {}, QStringLiteral("K")));
    EXPECT_EQ(recorded[1], RuleKeystroke(53, {}, QStringLiteral("Escape")));
    EXPECT_EQ(content->labelText(), u"Escape");
    EXPECT_EQ(grab.beeps(), 0);
}

TEST(RuleInlineKeystrokeContentTest, EitherControlDestroyedWhileRecordingLetsTheKeyboardGo) {
    SimulatedKeyboardGrab grab;
    QWidget root;
    auto* layout = new QHBoxLayout(&root);
    auto* content = new RuleInlineKeystrokeContent(grab);
    auto* recorder = new RuleInlineHotkeyRecorder(grab);
    layout->addWidget(content);
    layout->addWidget(recorder);
    root.show();
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    for (QWidget* control : {static_cast<QWidget*>(content), static_cast<QWidget*>(recorder)}) {
        press(*control);
        ASSERT_TRUE(grab.isHeld());
        ASSERT_TRUE(control->hasFocus());
        delete control;
        EXPECT_FALSE(grab.isHeld());
    }
}

} // namespace
} // namespace mivo::test
