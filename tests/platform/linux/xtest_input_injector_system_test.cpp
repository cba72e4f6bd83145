#include "platform/linux/xtest_input_injector.h"
#include "support/process_lines.h"
#include "support/task_helpers.h"
#include "support/typing_target.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace mivo {
namespace {

/// The display's whole core keyboard mapping.
std::vector<xcb_keysym_t> keyboardMapping() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    EXPECT_FALSE(xcb_connection_has_error(connection));
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    std::vector<xcb_keysym_t> symbols;
    if (reply != nullptr) {
        const xcb_keysym_t* first = xcb_get_keyboard_mapping_keysyms(reply);
        symbols.assign(first, first + xcb_get_keyboard_mapping_keysyms_length(reply));
        free(reply);
    }
    xcb_disconnect(connection);
    return symbols;
}

using test::anyModifierDown;
using test::waitForLine;

TEST(XTestInputInjector, TypesUnicodeTextIntoTheFocusedFieldAndRestoresTheMapping) {
    const std::vector<xcb_keysym_t> before = keyboardMapping();
    ASSERT_FALSE(before.empty());

    QProcess target;
    target.start(QStringLiteral(MIVO_TYPING_TARGET), {});
    ASSERT_TRUE(target.waitForStarted());
    ASSERT_TRUE(waitForLine(target, [](const QString& line) { return line == u"ready"; }));

    const QString expected = QStringLiteral("h\u00e9llo \u2713");
    XTestInputInjector injector;
    test::runTask(injector.typeText(expected), std::chrono::milliseconds(10000));

    QString last;
    waitForLine(
        target, [&](const QString&) { return last == expected; }, &last);
    target.write("close\n");
    waitForLine(
        target, [](const QString&) { return false; }, &last);
    target.waitForFinished(5000);
    EXPECT_EQ(last.toStdString(), expected.toStdString());
    EXPECT_EQ(keyboardMapping(), before);
}

std::unique_ptr<InputPostingSession> openedSession(XTestInputInjector& injector) {
    return test::runTask(injector.openSession());
}

InputEvent mouse(InputEvent::Type type, int state, quint64 flags, QPointF at) {
    return {
        .type = type, .button = InputMouseButton::left, .clickState = state, .flags = flags, .location = at};
}

TEST(XTestInputInjector, ClicksArriveAtTheirLocationWithTheirModifiersAndLeaveNoneDown) {
    test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
    XTestInputInjector injector;
    const QPointF at = target.centre();
    const QString where = QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
    using Type = InputEvent::Type;

    // The single click lies apart from the double click, so the two are not taken for one.
    const QPointF aside = at + QPointF(40, 0);
    const QString asideText = QStringLiteral("%1 %2").arg(aside.x()).arg(aside.y());
    auto session = openedSession(injector);
    test::runTask(session->post({mouse(Type::mouseDown, 1, 0, aside), mouse(Type::mouseUp, 1, 0, aside)}));
    EXPECT_EQ(target.next(2, {QStringLiteral("press"), QStringLiteral("release")}),
              (QStringList{QStringLiteral("press left ") + asideText + QStringLiteral(" none"),
                           QStringLiteral("release left ") + asideText + QStringLiteral(" none")}));

    const quint64 flags = InputEventFlags::command | InputEventFlags::shift;
    test::runTask(session->post({mouse(Type::mouseDown, 1, flags, at), mouse(Type::mouseUp, 1, flags, at),
                                 mouse(Type::mouseDown, 2, flags, at), mouse(Type::mouseUp, 2, flags, at)}));
    const QStringList clicks =
        target.next(4, {QStringLiteral("press"), QStringLiteral("release"), QStringLiteral("double")});
    EXPECT_TRUE(clicks.contains(QStringLiteral("double left ") + where + QStringLiteral(" Meta+Shift")))
        << clicks.join(u'\n').toStdString();
    EXPECT_EQ(clicks.value(0), QStringLiteral("press left ") + where + QStringLiteral(" Meta+Shift"));
    EXPECT_FALSE(anyModifierDown());
}

TEST(XTestInputInjector, AModifierTheUserHoldsIsReleasedBeforeTheEvents) {
    test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift")}),
        0);
    ASSERT_TRUE(anyModifierDown());
    XTestInputInjector injector;
    const QPointF at = target.centre();
    auto session = openedSession(injector);
    test::runTask(session->post(
        {mouse(InputEvent::Type::mouseDown, 1, 0, at), mouse(InputEvent::Type::mouseUp, 1, 0, at)}));
    const QStringList press = target.next(1, {QStringLiteral("press")});
    EXPECT_TRUE(press.value(0).endsWith(QStringLiteral(" none"))) << press.value(0).toStdString();
    EXPECT_FALSE(anyModifierDown());
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")});
}

TEST(XTestInputInjector, AScrollOf150PointsDownIsThreeWheelClicksAtTheLocation) {
    test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
    XTestInputInjector injector;
    auto session = openedSession(injector);
    test::runTask(session->post(
        {{.type = InputEvent::Type::scrollWheel, .location = target.centre(), .verticalDelta = -150}}));
    EXPECT_EQ(target.next(3, {QStringLiteral("wheel")}),
              (QStringList{QStringLiteral("wheel 0 -120"), QStringLiteral("wheel 0 -120"),
                           QStringLiteral("wheel 0 -120")}));
}

TEST(XTestInputInjector, TheMovedPointerIsReadBackInWholePixels) {
    XTestInputInjector injector;
    auto session = openedSession(injector);
    test::runTask(session->post({{.type = InputEvent::Type::mouseMoved, .location = QPointF(719.5, 449.5)}}));
    EXPECT_EQ(test::runTask(injector.pointerLocation()), std::optional(QPointF(720, 450)));
    test::runTask(session->post({{.type = InputEvent::Type::mouseMoved, .location = QPointF(12, 34)}}));
    EXPECT_EQ(test::runTask(injector.pointerLocation()), std::optional(QPointF(12, 34)));
}

TEST(XTestInputInjector, AKeyArrivesWithItsModifiersAndNoneStaysDown) {
    constexpr quint16 kK = 40;
    test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
    XTestInputInjector injector;
    auto session = openedSession(injector);
    const quint64 flags = InputEventFlags::command | InputEventFlags::shift;
    test::runTask(session->post({{.type = InputEvent::Type::keyDown, .flags = flags, .keyCode = kK},
                                 {.type = InputEvent::Type::keyUp, .flags = flags, .keyCode = kK}}));
    EXPECT_EQ(target.next(1, {QStringLiteral("key")}), QStringList{QStringLiteral("key Meta+Shift+K")});
    EXPECT_FALSE(anyModifierDown());
}

TEST(XTestInputInjector, TextArrivesAsWrittenWhileTheUserHoldsShiftAndTheMappingIsRestored) {
    const std::vector<xcb_keysym_t> before = keyboardMapping();
    struct Case {
        QString text;
        bool holdShift;
    };
    const Case cases[] = {
        {QStringLiteral("a"), true},
        {QStringLiteral("Gr\u00fc\u00dfe \u2713 \u4e2d\u6587"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
        if (c.holdShift) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                        {QStringLiteral("keydown"), QStringLiteral("shift")}),
                      0);
        }
        XTestInputInjector injector;
        auto session = openedSession(injector);
        test::runTask(session->post({{.type = InputEvent::Type::text, .text = c.text}}),
                      std::chrono::milliseconds(10000));
        QString last;
        target.next(1, {QStringLiteral("text ") + c.text});
        if (c.holdShift) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")});
        }
        last = target.lastText();
        EXPECT_EQ(last.toStdString(), c.text.toStdString());
    }
    EXPECT_EQ(keyboardMapping(), before);
}

} // namespace
} // namespace mivo
