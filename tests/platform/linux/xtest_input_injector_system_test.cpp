#include "platform/linux/xtest_input_injector.h"
#include "support/process_lines.h"
#include "support/task_helpers.h"
#include "support/typing_target.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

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

/// The order in which the server handled changes of the keyboard mapping and key presses, as
/// a connection of its own sees them: core mapping notices and XInput 2 raw key presses.
class MappingAndKeyOrder {
public:
    MappingAndKeyOrder()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        const auto* input = xcb_get_extension_data(m_connection, &xcb_input_id);
        EXPECT_TRUE(input != nullptr && input->present);
        m_opcode = input != nullptr ? input->major_opcode : 0;
        free(xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2),
                                              nullptr));
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_input_xi_select_events(m_connection, root, 1, &mask.head);
        sync();
    }
    ~MappingAndKeyOrder() { xcb_disconnect(m_connection); }
    MappingAndKeyOrder(const MappingAndKeyOrder&) = delete;
    MappingAndKeyOrder& operator=(const MappingAndKeyOrder&) = delete;

    /// How often the mapping changed between the first key press and the last, seen so far:
    /// each unbroken series of mapping notices counts once.
    int mappingChangesBetweenKeys() {
        sync();
        QString order; // "m" for a mapping notice, "k" for a key press
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const quint8 type = event->response_type & 0x7f;
            if (type == XCB_MAPPING_NOTIFY &&
                reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_KEYBOARD) {
                order.append(u'm');
            } else if (type == XCB_GE_GENERIC &&
                       reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == m_opcode &&
                       reinterpret_cast<xcb_ge_generic_event_t*>(event)->event_type ==
                           XCB_INPUT_RAW_KEY_PRESS) {
                order.append(u'k');
            }
            free(event);
        }
        const qsizetype first = order.indexOf(u'k');
        const qsizetype last = order.lastIndexOf(u'k');
        int changes = 0;
        for (qsizetype index = first + 1; first >= 0 && index < last; ++index) {
            changes += order[index] == u'm' && order[index - 1] == u'k' ? 1 : 0;
        }
        return changes;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    quint8 m_opcode = 0;
};

/// Gives all but `left` of the key codes without keysyms a keysym of no use, for as long as it
/// lives, so that typing finds only `left` spare codes.
class FewSpareCodes {
public:
    explicit FewSpareCodes(std::size_t left)
        : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const std::vector<xcb_keysym_t> symbols = keyboardMapping();
        const int count = setup->max_keycode - setup->min_keycode + 1;
        m_perKeycode = quint8(symbols.size() / std::size_t(count));
        for (int index = 0; index < count; ++index) {
            const auto row = symbols.begin() + std::ptrdiff_t(index) * m_perKeycode;
            if (std::all_of(row, row + m_perKeycode, [](xcb_keysym_t symbol) { return symbol == 0; })) {
                m_spare.push_back(xcb_keycode_t(setup->min_keycode + index));
            }
        }
        EXPECT_GT(m_spare.size(), left);
        m_spare.resize(m_spare.size() - std::min(left, m_spare.size()));
        set(0xffffff); // VoidSymbol
    }
    ~FewSpareCodes() {
        set(0);
        xcb_disconnect(m_connection);
    }
    FewSpareCodes(const FewSpareCodes&) = delete;
    FewSpareCodes& operator=(const FewSpareCodes&) = delete;

private:
    void set(xcb_keysym_t keysym) {
        const std::vector<xcb_keysym_t> row(m_perKeycode, keysym);
        for (const xcb_keycode_t keycode : m_spare) {
            xcb_change_keyboard_mapping(m_connection, 1, keycode, m_perKeycode, row.data());
        }
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    quint8 m_perKeycode = 0;
    std::vector<xcb_keycode_t> m_spare;
};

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

TEST(XTestInputInjector, LettersOffTheKeyboardAreMappedOnceForTheWholeTextAndArriveWhole) {
    const std::vector<xcb_keysym_t> before = keyboardMapping();
    struct Case {
        QString text;
        /// Fewer spare codes than the text has letters off the keyboard, or none fewer.
        std::optional<std::size_t> spareCodes;
        /// Batches of spare codes after the first, each mapped between two keys.
        int changesBetweenKeys;
        /// As a posting's text event rather than through `typeText`.
        bool posted = false;
    };
    const QString sentence = QStringLiteral("Voil\u00e0: d\u00e9j\u00e0 vu, tr\u00e8s na\u00eff.");
    const Case cases[] = {
        // Five runs of such letters between the keyboard's own.
        {sentence, std::nullopt, 0},
        {sentence, std::nullopt, 0, true},
        // Six such letters through three codes: "\u00e9\u00e0\u00e8", then "\u00ef\u00f4\u00fb".
        {QStringLiteral("D\u00e9j\u00e0 \u00e9t\u00e9 tr\u00e8s na\u00eff, h\u00f4te s\u00fbr."), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.posted ? " posted" : ""));
        test::TypingTarget target{QStringLiteral(MIVO_TYPING_TARGET)};
        std::optional<FewSpareCodes> few;
        if (c.spareCodes) {
            few.emplace(*c.spareCodes);
        }
        MappingAndKeyOrder order;
        XTestInputInjector injector;
        if (c.posted) {
            auto session = test::runTask(injector.openSession());
            test::runTask(session->post({{.type = InputEvent::Type::text, .text = c.text}}),
                          std::chrono::milliseconds(10000));
        } else {
            test::runTask(injector.typeText(c.text), std::chrono::milliseconds(10000));
        }
        target.next(1, {QStringLiteral("text ") + c.text});
        EXPECT_EQ(target.lastText().toStdString(), c.text.toStdString());
        EXPECT_EQ(order.mappingChangesBetweenKeys(), c.changesBetweenKeys);
    }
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
