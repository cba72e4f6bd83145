#include "platform/linux/xtest_input_injector.h"

#include "platform/key_codes.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <chrono>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace mivo {

namespace {

constexpr quint32 kReturnKeysym = 0xff0d;
constexpr quint32 kTabKeysym = 0xff09;
constexpr quint32 kUnicodeKeysymBase = 0x01000000;
// A client reads the changed mapping only when it handles the mapping notice, which may come
// after our next change; the pause lets it catch up before the key codes change again. A busy
// client lags by more than 100 ms (seen with a loaded machine), and then reads the cleared
// mapping and types nothing, so the pause is generous.
constexpr auto kMappingSettleTime = std::chrono::milliseconds(500);

QMutex& typingMutex() {
    static QMutex mutex;
    return mutex;
}

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

/// A round trip: everything sent before has been handled by the server.
bool sync(xcb_connection_t* connection) {
    auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    free(reply);
    return reply != nullptr && !xcb_connection_has_error(connection);
}

bool setKeysym(xcb_connection_t* connection, xcb_keycode_t keycode, quint8 perKeycode, quint32 keysym) {
    std::vector<xcb_keysym_t> symbols(perKeycode, keysym);
    auto cookie = xcb_change_keyboard_mapping_checked(connection, 1, keycode, perKeycode, symbols.data());
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    free(error);
    return error == nullptr;
}

/// A connection of its own with XTest, and the display's whole keyboard mapping.
struct Display {
    Connection connection;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping{nullptr, &free};
    int first = 0;
    int count = 0;
    quint8 perKeycode = 0;
    const xcb_keysym_t* symbols = nullptr;
};

Display openDisplay() {
    Display display;
    int screen = 0;
    display.connection.reset(xcb_connect(nullptr, &screen));
    xcb_connection_t* c = display.connection.get();
    if (xcb_connection_has_error(c)) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    const auto* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (xtest == nullptr || !xtest->present) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    display.first = setup->min_keycode;
    display.count = setup->max_keycode - setup->min_keycode + 1;
    display.mapping.reset(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, display.count), nullptr));
    if (!display.mapping || display.mapping->keysyms_per_keycode == 0) {
        throw InputInjectionError(InputInjectionError::Case::failed);
    }
    display.perKeycode = display.mapping->keysyms_per_keycode;
    display.symbols = xcb_get_keyboard_mapping_keysyms(display.mapping.get());
    return display;
}

void typeOnDisplay(const QList<quint32>& keysyms) {
    const Display display = openDisplay();
    xcb_connection_t* c = display.connection.get();
    const int first = display.first;
    const int count = display.count;
    const quint8 perKeycode = display.perKeycode;
    const xcb_keysym_t* symbols = display.symbols;
    std::vector<xcb_keycode_t> spare;
    for (int index = 0; index < count; ++index) {
        const xcb_keysym_t* row = symbols + static_cast<ptrdiff_t>(index) * perKeycode;
        if (std::all_of(row, row + perKeycode, [](xcb_keysym_t symbol) { return symbol == 0; })) {
            spare.push_back(static_cast<xcb_keycode_t>(first + index));
        }
    }
    if (spare.empty()) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }

    // Runs of characters are typed through as many spare codes as they have distinct keysyms,
    // so the mapping changes once per run rather than once per character.
    qsizetype position = 0;
    while (position < keysyms.size()) {
        std::vector<std::pair<quint32, xcb_keycode_t>> assigned;
        std::vector<xcb_keycode_t> presses;
        while (position < keysyms.size()) {
            const quint32 keysym = keysyms[position];
            auto found = std::find_if(assigned.begin(), assigned.end(),
                                      [keysym](const auto& entry) { return entry.first == keysym; });
            if (found == assigned.end()) {
                if (assigned.size() == spare.size()) {
                    break;
                }
                assigned.emplace_back(keysym, spare[assigned.size()]);
                found = std::prev(assigned.end());
            }
            presses.push_back(found->second);
            ++position;
        }
        bool sent = true;
        for (const auto& [keysym, keycode] : assigned) {
            sent = setKeysym(c, keycode, perKeycode, keysym) && sent;
        }
        sent = sent && sync(c);
        if (sent) {
            for (xcb_keycode_t keycode : presses) {
                xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            sent = sync(c);
            std::this_thread::sleep_for(kMappingSettleTime);
        }
        for (const auto& entry : assigned) {
            setKeysym(c, entry.second, perKeycode, 0);
        }
        sync(c);
        if (!sent) {
            throw InputInjectionError(InputInjectionError::Case::failed);
        }
        if (position < keysyms.size()) {
            std::this_thread::sleep_for(kMappingSettleTime);
        }
    }
}

/// Presses the key that carries `keysym` in the current mapping, without a modifier of its own.
void pressOnDisplay(quint32 keysym, int times) {
    const Display display = openDisplay();
    xcb_connection_t* c = display.connection.get();
    // The key's own level first: a key that has the keysym only with Shift would need Shift.
    std::optional<xcb_keycode_t> keycode;
    for (int level = 0; level < display.perKeycode && !keycode; ++level) {
        for (int index = 0; index < display.count; ++index) {
            if (display.symbols[static_cast<ptrdiff_t>(index) * display.perKeycode + level] == keysym) {
                keycode = static_cast<xcb_keycode_t>(display.first + index);
                break;
            }
        }
    }
    if (!keycode) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    for (int press = 0; press < times; ++press) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    if (!sync(c)) {
        throw InputInjectionError(InputInjectionError::Case::failed);
    }
}

std::optional<InputInjectionError::Case> pressSerially(quint32 keysym, int times) {
    QMutexLocker lock(&typingMutex());
    try {
        pressOnDisplay(keysym, times);
    } catch (const InputInjectionError& error) {
        return error.kind();
    }
    return std::nullopt;
}

/// One typing at a time: the mapping is shared by the whole display. The failure comes back as
/// a value, since exceptions do not cross the future.
std::optional<InputInjectionError::Case> typeSerially(const QList<quint32>& keysyms) {
    QMutexLocker lock(&typingMutex());
    try {
        typeOnDisplay(keysyms);
    } catch (const InputInjectionError& error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<void> XTestInputInjector::pressKey(quint16 keyCode, int times) {
    if (times < 1) {
        co_return;
    }
    const std::optional<quint32> keysym = KeyCodes::keysym(keyCode);
    if (!keysym) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    // After any typing still under way: its spare keys would otherwise change under these.
    const std::optional<InputInjectionError::Case> failure =
        co_await QtConcurrent::run(&pressSerially, *keysym, times);
    if (failure) {
        throw InputInjectionError(*failure);
    }
}

QList<quint32> XTestInputInjector::keysymsForText(const QString& text) {
    QList<quint32> keysyms;
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype index = 0; index < codePoints.size(); ++index) {
        const uint point = codePoints[index];
        if (point == '\n') {
            keysyms.append(kReturnKeysym);
        } else if (point == '\r') {
            if (index + 1 >= codePoints.size() || codePoints[index + 1] != '\n') {
                keysyms.append(kReturnKeysym);
            }
        } else if (point == '\t') {
            keysyms.append(kTabKeysym);
        } else if (point < 0x20 || point == 0x7f || (point >= 0x80 && point < 0xa0)) {
            continue;
        } else if (point < 0x100) {
            keysyms.append(point);
        } else {
            keysyms.append(kUnicodeKeysymBase | point);
        }
    }
    return keysyms;
}

QCoro::Task<void> XTestInputInjector::typeText(QString text) {
    const QList<quint32> keysyms = keysymsForText(text);
    if (keysyms.isEmpty()) {
        co_return;
    }
    // The mapping is shared by the whole display, so two typings must not interleave.
    const std::optional<InputInjectionError::Case> failure =
        co_await QtConcurrent::run(&typeSerially, keysyms);
    if (failure) {
        throw InputInjectionError(*failure);
    }
}

} // namespace mivo
