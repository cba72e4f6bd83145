#include "platform/linux/xtest_input_injector.h"
#include "support/process_lines.h"
#include "support/task_helpers.h"

#include <QProcess>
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

} // namespace
} // namespace mivo
