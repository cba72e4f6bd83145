#include "platform/linux/xtest_input_injector.h"

#include "platform/key_codes.h"
#include "platform/linux/xcb_held_keys.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <chrono>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <thread>
#include <unordered_set>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace mivo {

namespace {

constexpr quint32 kReturnKeysym = 0xff0d;
constexpr quint32 kTabKeysym = 0xff09;
constexpr quint32 kShiftKeysym = 0xffe1;
constexpr quint32 kUnicodeKeysymBase = 0x01000000;
// A client reads the changed mapping only when it handles the mapping notice, which may come
// well after the keys were sent; a code must keep its keysym until then, or the client reads
// another keysym or none and types the wrong letter or nothing. A busy client lags by more than
// 100 ms (seen with a loaded machine), so the pause before a spare code is given another keysym
// or cleared is generous. It is paid once per batch of spare codes, not per letter.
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

/// Gives each key code of `keys` its keysym at every level, in one round trip; false when the
/// display refused one of them.
bool setKeysyms(xcb_connection_t* connection, quint8 perKeycode,
                const std::vector<std::pair<xcb_keycode_t, quint32>>& keys) {
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(keys.size());
    for (const auto& [keycode, keysym] : keys) {
        const std::vector<xcb_keysym_t> symbols(perKeycode, keysym);
        cookies.push_back(
            xcb_change_keyboard_mapping_checked(connection, 1, keycode, perKeycode, symbols.data()));
    }
    bool accepted = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        xcb_generic_error_t* error = xcb_request_check(connection, cookie);
        accepted = accepted && error == nullptr;
        free(error);
    }
    return accepted;
}

/// A connection of its own with XTest, and the display's whole keyboard mapping.
struct Display {
    Connection connection;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping{nullptr, &free};
    int first = 0;
    int count = 0;
    quint8 perKeycode = 0;
    const xcb_keysym_t* symbols = nullptr;
    xcb_window_t root = XCB_NONE;

    /// The key code whose first `levels` levels carry `keysym`, the lowest level first, and
    /// the level it was found at.
    std::optional<std::pair<xcb_keycode_t, int>> keycodeOf(quint32 keysym, int levels) const {
        for (int level = 0; level < std::min<int>(levels, perKeycode); ++level) {
            for (int index = 0; index < count; ++index) {
                if (symbols[static_cast<ptrdiff_t>(index) * perKeycode + level] == keysym) {
                    return std::pair{static_cast<xcb_keycode_t>(first + index), level};
                }
            }
        }
        return std::nullopt;
    }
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
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    for (int index = 0; index < screen && roots.rem > 0; ++index) {
        xcb_screen_next(&roots);
    }
    if (roots.rem == 0) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    display.root = roots.data->root;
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

/// The key codes without keysyms, which typing may map for a moment.
std::vector<xcb_keycode_t> spareKeycodes(const Display& display) {
    std::vector<xcb_keycode_t> spare;
    for (int index = 0; index < display.count; ++index) {
        const xcb_keysym_t* row = display.symbols + static_cast<ptrdiff_t>(index) * display.perKeycode;
        if (std::all_of(row, row + display.perKeycode, [](xcb_keysym_t symbol) { return symbol == 0; })) {
            spare.push_back(static_cast<xcb_keycode_t>(display.first + index));
        }
    }
    return spare;
}

/// Releases the modifier keys that are down now, so the keys to come do not combine with keys
/// the user holds ("b" with Ctrl held would arrive as ^B). They are not pressed again: a key
/// pressed again would outlive the user's release and stay down.
void releaseHeldModifiers(xcb_connection_t* c) {
    auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    auto* modifiers = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (keymap != nullptr && modifiers != nullptr) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int length = xcb_get_modifier_mapping_keycodes_length(modifiers);
        std::vector<xcb_keycode_t> released;
        for (int index = 0; index < length; ++index) {
            const xcb_keycode_t keycode = keycodes[index];
            const bool down = keycode != 0 && (keymap->keys[keycode / 8] & (1 << (keycode % 8))) != 0;
            if (down && std::find(released.begin(), released.end(), keycode) == released.end()) {
                xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                released.push_back(keycode);
            }
        }
    }
    free(keymap);
    free(modifiers);
}

/// Makes the keyboard ready for keys that must reach the focused window: releases the
/// modifiers the user holds, then waits (bounded) for the keys that are still down to come up.
/// A run started by a hotkey begins while the hotkey's keys are down: until its key is up the
/// hotkey's grab takes every key, and modifiers that another keyboard holds cannot be released
/// from here. False when keys stayed down.
bool makeReadyForKeys(const Display& display) {
    xcb_connection_t* c = display.connection.get();
    XcbHeldKeys held(c, display.root);
    releaseHeldModifiers(c);
    return held.waitUntilUp(InputInjector::heldKeysLimit);
}

/// The spare key codes given keysyms for the moment. A code keeps its keysym until it is given
/// another or cleared, and either happens only after the settle, so a client that reads the
/// mapping late still reads the keysym its keys were typed with. One per typing or posting.
class SpareKeys {
public:
    SpareKeys(const Display& display, std::vector<xcb_keycode_t> codes)
        : m_display(display)
        , m_codes(std::move(codes))
        , m_keysyms(m_codes.size(), 0) {}
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    /// The codes a batch of text can use: those not held for key events.
    qsizetype available() const { return qsizetype(m_codes.size()) - m_held; }

    /// Holds a code for `keysym` until `restore` (for key events, planned before anything is
    /// sent); sent with the next `map`. None when no code is left.
    std::optional<xcb_keycode_t> hold(quint32 keysym) {
        if (auto index = indexOf(keysym)) {
            return m_codes[*index];
        }
        if (available() == 0) {
            return std::nullopt;
        }
        // Held codes come from the end; texts take theirs from the front.
        const std::size_t index = m_codes.size() - 1 - std::size_t(m_held);
        ++m_held;
        m_keysyms[index] = keysym;
        m_unsent.push_back(index);
        return m_codes[index];
    }

    /// The code that carries `keysym` now.
    std::optional<xcb_keycode_t> codeOf(quint32 keysym) const {
        const auto index = indexOf(keysym);
        return index ? std::optional(m_codes[*index]) : std::nullopt;
    }

    /// Gives `keysyms` (distinct, at most `available`) codes and sends the mapping, with the
    /// held codes not sent yet. A keysym that has a code keeps it; the others take codes that
    /// carry nothing, then codes whose keysyms the batch does not need, after the settle for
    /// the keys typed through them. False when the display refused the mapping.
    bool map(const std::vector<quint32>& keysyms) {
        xcb_connection_t* c = m_display.connection.get();
        const std::size_t textCodes = m_codes.size() - std::size_t(m_held);
        std::vector<std::size_t> unused;
        std::vector<std::size_t> reusable;
        for (std::size_t index = 0; index < textCodes; ++index) {
            if (m_keysyms[index] == 0) {
                unused.push_back(index);
            } else if (std::find(keysyms.begin(), keysyms.end(), m_keysyms[index]) == keysyms.end()) {
                reusable.push_back(index);
            }
        }
        std::vector<std::size_t> changed = std::move(m_unsent);
        m_unsent.clear();
        bool settled = false;
        for (const quint32 keysym : keysyms) {
            if (indexOf(keysym)) {
                continue;
            }
            std::size_t index = 0;
            if (!unused.empty()) {
                index = unused.front();
                unused.erase(unused.begin());
            } else if (!reusable.empty()) {
                if (!settled) {
                    if (!sync(c)) {
                        return false;
                    }
                    settle();
                    settled = true;
                }
                index = reusable.front();
                reusable.erase(reusable.begin());
            } else {
                return false;
            }
            m_keysyms[index] = keysym;
            changed.push_back(index);
        }
        return send(changed);
    }

    /// Clears every code that was given a keysym, after the settle for the keys typed through
    /// them; false when the display refused a request.
    bool restore() {
        xcb_connection_t* c = m_display.connection.get();
        std::vector<std::size_t> mapped;
        for (std::size_t index = 0; index < m_codes.size(); ++index) {
            if (m_keysyms[index] != 0) {
                mapped.push_back(index);
            }
        }
        if (mapped.empty()) {
            return true;
        }
        bool sent = sync(c);
        if (sent) {
            settle();
        }
        for (const std::size_t index : mapped) {
            m_keysyms[index] = 0;
        }
        sent = send(mapped) && sent;
        m_unsent.clear();
        m_held = 0;
        return sync(c) && sent;
    }

private:
    std::optional<std::size_t> indexOf(quint32 keysym) const {
        const auto found = std::find(m_keysyms.begin(), m_keysyms.end(), keysym);
        return found == m_keysyms.end() ? std::nullopt
                                        : std::optional(std::size_t(found - m_keysyms.begin()));
    }

    /// Sends the mapping of the codes at `indices` and waits until the server has it, so that
    /// every client has the mapping notice before the keys sent next.
    bool send(const std::vector<std::size_t>& indices) {
        if (indices.empty()) {
            return true;
        }
        xcb_connection_t* c = m_display.connection.get();
        std::vector<std::pair<xcb_keycode_t, quint32>> keys;
        keys.reserve(indices.size());
        for (const std::size_t index : indices) {
            keys.emplace_back(m_codes[index], m_keysyms[index]);
        }
        const bool accepted = setKeysyms(c, m_display.perKeycode, keys);
        return sync(c) && accepted;
    }

    static void settle() { std::this_thread::sleep_for(kMappingSettleTime); }

    const Display& m_display;
    std::vector<xcb_keycode_t> m_codes;
    /// The keysym each code carries (or will, for held codes not sent yet); 0 for none.
    std::vector<quint32> m_keysyms;
    /// Held codes at the end of `m_codes`.
    qsizetype m_held = 0;
    std::vector<std::size_t> m_unsent;
};

/// Whether `keysyms` can be typed: each is on the keyboard or a spare key code is left.
bool canType(const Display& display, qsizetype spareCodes, const QList<quint32>& keysyms) {
    return spareCodes > 0 || std::all_of(keysyms.begin(), keysyms.end(), [&](quint32 keysym) {
               return display.keycodeOf(keysym, 2).has_value();
           });
}

/// Types `keysyms` in order. Those the keyboard carries at its first two levels go through
/// their own key codes (Shift held for the second), with no change of mapping. The others go
/// through spare key codes: the first batch (`XTestInputInjector::spareCodeBatches`) is mapped
/// before the first key, each later one before its own first key, so a text whose letters fit
/// the spare codes changes the mapping once and its keys go out without pause; the codes stay
/// mapped until `keys` is restored. Returns false when the display refused a request.
bool typeKeysyms(const Display& display, SpareKeys& keys, const QList<quint32>& keysyms) {
    xcb_connection_t* c = display.connection.get();
    const std::optional<std::pair<xcb_keycode_t, int>> shift = display.keycodeOf(kShiftKeysym, 1);
    auto direct = [&](quint32 keysym) {
        const auto key = display.keycodeOf(keysym, 2);
        return key && (key->second == 0 || shift) ? key : std::nullopt;
    };
    QList<quint32> missing;
    for (const quint32 keysym : keysyms) {
        if (!direct(keysym)) {
            missing.append(keysym);
        }
    }
    const QList<qsizetype> batchEnds = XTestInputInjector::spareCodeBatches(missing, keys.available());
    if (!missing.isEmpty() && batchEnds.isEmpty()) {
        return false;
    }
    // Gives the distinct keysyms of a batch their codes.
    auto mapBatch = [&](qsizetype batch) {
        std::vector<quint32> distinct;
        std::unordered_set<quint32> seen;
        for (qsizetype index = batch == 0 ? 0 : batchEnds[batch - 1]; index < batchEnds[batch]; ++index) {
            if (seen.insert(missing[index]).second) {
                distinct.push_back(missing[index]);
            }
        }
        return keys.map(distinct);
    };
    if (!batchEnds.isEmpty() && !mapBatch(0)) {
        return false;
    }
    qsizetype missingIndex = 0;
    qsizetype batch = 0;
    qsizetype mappedBatches = 1;
    for (const quint32 keysym : keysyms) {
        if (const auto key = direct(keysym)) {
            if (key->second == 1) {
                xcb_test_fake_input(c, XCB_KEY_PRESS, shift->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            xcb_test_fake_input(c, XCB_KEY_PRESS, key->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, key->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            if (key->second == 1) {
                xcb_test_fake_input(c, XCB_KEY_RELEASE, shift->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            continue;
        }
        if (batch == mappedBatches) {
            if (!mapBatch(batch)) {
                return false;
            }
            ++mappedBatches;
        }
        const std::optional<xcb_keycode_t> code = keys.codeOf(keysym);
        if (!code) {
            return false;
        }
        xcb_test_fake_input(c, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ++missingIndex;
        if (missingIndex == batchEnds[batch]) {
            ++batch;
        }
    }
    return sync(c);
}

void typeOnDisplay(const QList<quint32>& keysyms) {
    const Display display = openDisplay();
    SpareKeys keys(display, spareKeycodes(display));
    if (!canType(display, keys.available(), keysyms)) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    if (!makeReadyForKeys(display)) {
        throw InputInjectionError(InputInjectionError::Case::keysHeld);
    }
    const bool typed = typeKeysyms(display, keys, keysyms);
    // The codes get their empty mapping back also after a failure.
    const bool restored = keys.restore();
    if (!typed || !restored) {
        throw InputInjectionError(InputInjectionError::Case::failed);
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
    if (!makeReadyForKeys(display)) {
        throw InputInjectionError(InputInjectionError::Case::keysHeld);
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

QList<qsizetype> XTestInputInjector::spareCodeBatches(const QList<quint32>& missing, qsizetype spareCodes) {
    QList<qsizetype> ends;
    if (spareCodes < 1) {
        return ends;
    }
    // Taking each batch as long as it can go gives the fewest batches.
    std::unordered_set<quint32> distinct;
    for (qsizetype index = 0; index < missing.size(); ++index) {
        if (!distinct.contains(missing[index])) {
            if (qsizetype(distinct.size()) == spareCodes) {
                ends.append(index);
                distinct.clear();
            }
            distinct.insert(missing[index]);
        }
    }
    if (!missing.isEmpty()) {
        ends.append(missing.size());
    }
    return ends;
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

namespace mivo {

namespace {

constexpr quint32 kSuperKeysym = 0xffeb;
constexpr quint32 kAltKeysym = 0xffe9;
constexpr quint32 kControlKeysym = 0xffe3;
constexpr int kPointsPerWheelClick = 50;

/// One fake input request.
struct FakeInput {
    quint8 type = 0;
    quint8 detail = 0;
    qint16 x = 0;
    qint16 y = 0;
};

/// The modifier keys of event flags, in the order they are pressed.
std::optional<std::vector<xcb_keycode_t>> modifierKeys(const Display& display, quint64 flags) {
    const std::pair<quint64, quint32> keys[] = {
        {InputEventFlags::command, kSuperKeysym},
        {InputEventFlags::option, kAltKeysym},
        {InputEventFlags::control, kControlKeysym},
        {InputEventFlags::shift, kShiftKeysym},
    };
    std::vector<xcb_keycode_t> keycodes;
    for (const auto& [flag, keysym] : keys) {
        if ((flags & flag) == 0) {
            continue;
        }
        const auto found = display.keycodeOf(keysym, display.perKeycode);
        if (!found) {
            return std::nullopt;
        }
        keycodes.push_back(found->first);
    }
    return keycodes;
}

quint8 buttonNumber(InputMouseButton button) {
    switch (button) {
    case InputMouseButton::left:
        return 1;
    case InputMouseButton::middle:
        return 2;
    case InputMouseButton::right:
        break;
    }
    return 3;
}

qint16 wholePixel(double coordinate) {
    return static_cast<qint16>(std::clamp(std::lround(coordinate), -32768L, 32767L));
}

/// One event as fake input requests (without the modifier keys of its flags); none when the
/// display cannot give it.
std::optional<std::vector<FakeInput>> requestsOf(const InputEvent& event) {
    std::vector<FakeInput> requests;
    const qint16 x = wholePixel(event.location.x());
    const qint16 y = wholePixel(event.location.y());
    switch (event.type) {
    case InputEvent::Type::mouseMoved:
        requests.push_back({XCB_MOTION_NOTIFY, 0, x, y});
        break;
    case InputEvent::Type::mouseDown:
    case InputEvent::Type::mouseUp:
        // X button events carry no location: the pointer goes there first.
        requests.push_back({XCB_MOTION_NOTIFY, 0, x, y});
        requests.push_back({event.type == InputEvent::Type::mouseDown ? quint8(XCB_BUTTON_PRESS)
                                                                      : quint8(XCB_BUTTON_RELEASE),
                            buttonNumber(event.button), 0, 0});
        break;
    case InputEvent::Type::scrollWheel:
        requests.push_back({XCB_MOTION_NOTIFY, 0, x, y});
        for (const auto& wheel :
             XTestInputInjector::wheelClicks(event.verticalDelta, event.horizontalDelta)) {
            for (int click = 0; click < wheel.clicks; ++click) {
                requests.push_back({XCB_BUTTON_PRESS, wheel.button, 0, 0});
                requests.push_back({XCB_BUTTON_RELEASE, wheel.button, 0, 0});
            }
        }
        break;
    case InputEvent::Type::keyDown:
    case InputEvent::Type::keyUp:
    case InputEvent::Type::text:
        // Keys and texts are planned with the keyboard's mapping by the posting itself.
        return std::nullopt;
    }
    return requests;
}

void send(xcb_connection_t* c, xcb_window_t root, const FakeInput& request) {
    xcb_test_fake_input(c, request.type, request.detail, XCB_CURRENT_TIME,
                        request.type == XCB_MOTION_NOTIFY ? root : XCB_NONE, request.x, request.y, 0);
}

void sendKey(xcb_connection_t* c, quint8 type, xcb_keycode_t keycode) {
    xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

/// A posting session's display, used by one posting at a time.
struct SessionState {
    Display display;
    bool releasedHeldModifiers = false;
    /// The held keys came up before a posting with keys or text.
    bool readyForKeys = false;
};

struct PostFailure {
    InputInjectionError::Case kind;
    std::optional<qsizetype> failedEvent;
};

std::optional<PostFailure> postOnDisplay(SessionState& state, const QList<InputEvent>& events) {
    QMutexLocker lock(&typingMutex());
    const Display& display = state.display;
    xcb_connection_t* c = display.connection.get();
    // Keys the keyboard lacks go through spare codes held for the whole posting; its texts use
    // the others, and all are restored once, at its end.
    SpareKeys spare(display, spareKeycodes(display));
    const auto shiftKey = display.keycodeOf(kShiftKeysym, display.perKeycode);

    // Built in full before anything is sent, so an event the display cannot give sends nothing.
    struct Planned {
        std::vector<xcb_keycode_t> modifiers;
        std::vector<FakeInput> requests;
        /// A text event: the keysyms to type.
        std::optional<QList<quint32>> text;
    };
    std::vector<Planned> plan;
    for (qsizetype index = 0; index < events.size(); ++index) {
        const InputEvent& event = events[index];
        const auto failed = PostFailure{InputInjectionError::Case::eventCreationFailed, index};
        auto modifiers = modifierKeys(display, event.flags);
        if (!modifiers) {
            return failed;
        }
        Planned planned{std::move(*modifiers), {}, std::nullopt};
        if (event.type == InputEvent::Type::text) {
            planned.text = XTestInputInjector::keysymsForText(event.text);
            // Only control characters: nothing could type them.
            if (planned.text->isEmpty() && !event.text.isEmpty()) {
                return failed;
            }
        } else if (event.type == InputEvent::Type::keyDown || event.type == InputEvent::Type::keyUp) {
            const std::optional<quint32> keysym = KeyCodes::keysym(event.keyCode);
            if (!keysym) {
                return failed;
            }
            std::optional<std::pair<xcb_keycode_t, int>> key = display.keycodeOf(*keysym, 2);
            if (key && key->second == 1 && !shiftKey) {
                key.reset();
            }
            if (!key) {
                const std::optional<xcb_keycode_t> held = spare.hold(*keysym);
                if (!held) {
                    return failed;
                }
                key = std::pair{*held, 0};
            }
            const bool down = event.type == InputEvent::Type::keyDown;
            // The second level needs Shift, unless the event's own flags hold it already.
            const bool addShift = down && key->second == 1 && (event.flags & InputEventFlags::shift) == 0;
            if (addShift) {
                planned.requests.push_back({XCB_KEY_PRESS, shiftKey->first, 0, 0});
            }
            planned.requests.push_back(
                {down ? quint8(XCB_KEY_PRESS) : quint8(XCB_KEY_RELEASE), key->first, 0, 0});
            if (addShift) {
                planned.requests.push_back({XCB_KEY_RELEASE, shiftKey->first, 0, 0});
            }
        } else {
            auto requests = requestsOf(event);
            if (!requests) {
                return failed;
            }
            planned.requests = std::move(*requests);
        }
        plan.push_back(std::move(planned));
    }
    for (qsizetype index = 0; index < qsizetype(plan.size()); ++index) {
        if (plan[index].text && !canType(display, spare.available(), *plan[index].text)) {
            return PostFailure{InputInjectionError::Case::eventCreationFailed, index};
        }
    }

    // Mouse events reach their window whatever keys are held: only keys and text wait.
    if (eventsCarryKeys(events) && !state.readyForKeys) {
        if (!makeReadyForKeys(display)) {
            return PostFailure{InputInjectionError::Case::keysHeld, std::nullopt};
        }
        state.readyForKeys = true;
        state.releasedHeldModifiers = true;
    } else if (!state.releasedHeldModifiers) {
        releaseHeldModifiers(c);
        state.releasedHeldModifiers = true;
    }
    bool sent = spare.map({});
    std::vector<xcb_keycode_t> held;
    auto releaseHeld = [&] {
        for (auto key = held.rbegin(); key != held.rend(); ++key) {
            sendKey(c, XCB_KEY_RELEASE, *key);
        }
        held.clear();
    };
    for (auto event = plan.begin(); sent && event != plan.end(); ++event) {
        if (held != event->modifiers) {
            releaseHeld();
            for (xcb_keycode_t key : event->modifiers) {
                sendKey(c, XCB_KEY_PRESS, key);
            }
            held = event->modifiers;
        }
        for (const FakeInput& request : event->requests) {
            send(c, display.root, request);
        }
        if (event->text) {
            sent = typeKeysyms(display, spare, *event->text);
        }
    }
    // The set's own keys go up on every path.
    releaseHeld();
    sent = sync(c) && sent;
    sent = spare.restore() && sent;
    if (!sent) {
        return PostFailure{InputInjectionError::Case::failed, std::nullopt};
    }
    return std::nullopt;
}

std::optional<PostFailure> postShared(const std::shared_ptr<SessionState>& state,
                                      const QList<InputEvent>& events) {
    return postOnDisplay(*state, events);
}

class XTestPostingSession final : public InputPostingSession {
public:
    explicit XTestPostingSession(std::shared_ptr<SessionState> state)
        : m_state(std::move(state)) {}

    QCoro::Task<void> post(QList<InputEvent> events) override {
        // The state lives on in the worker when the run is dropped while it posts. The future
        // is named before it is awaited: GCC 12 destroys a lambda's captures made inside a
        // co_await expression twice.
        QFuture<std::optional<PostFailure>> posting = QtConcurrent::run(&postShared, m_state, events);
        const std::optional<PostFailure> failure = co_await posting;
        if (failure) {
            throw InputInjectionError(failure->kind, failure->failedEvent);
        }
    }

private:
    std::shared_ptr<SessionState> m_state;
};

std::shared_ptr<SessionState> openSessionState() {
    try {
        return std::make_shared<SessionState>(SessionState{openDisplay()});
    } catch (const InputInjectionError&) {
        return nullptr;
    }
}

std::optional<QPointF> readPointer() {
    int screen = 0;
    const Connection connection(xcb_connect(nullptr, &screen));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        return std::nullopt;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int index = 0; index < screen && roots.rem > 0; ++index) {
        xcb_screen_next(&roots);
    }
    if (roots.rem == 0) {
        return std::nullopt;
    }
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, roots.data->root), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const QPointF location(reply->root_x, reply->root_y);
    const bool onThisScreen = reply->same_screen != 0;
    free(reply);
    return onThisScreen ? std::optional(location) : std::nullopt;
}

} // namespace

InputCallNames XTestInputInjector::callNames() const {
    return {.source = QStringLiteral("XTEST"),
            .sourceType = QStringLiteral("XTEST"),
            .mouseEvent = QStringLiteral("XTestFakeInput(button)"),
            .scrollEvent = QStringLiteral("XTestFakeInput(wheel)"),
            .post = QStringLiteral("XTestFakeInput"),
            .tap = QStringLiteral("XTEST")};
}

QCoro::Task<std::unique_ptr<InputPostingSession>> XTestInputInjector::openSession() {
    std::shared_ptr<SessionState> state = co_await QtConcurrent::run(&openSessionState);
    if (!state) {
        throw InputInjectionError(InputInjectionError::Case::unavailable);
    }
    co_return std::make_unique<XTestPostingSession>(std::move(state));
}

QCoro::Task<std::optional<QPointF>> XTestInputInjector::pointerLocation() {
    co_return co_await QtConcurrent::run(&readPointer);
}

QList<XTestInputInjector::WheelClicks> XTestInputInjector::wheelClicks(qint32 verticalDelta,
                                                                       qint32 horizontalDelta) {
    QList<WheelClicks> wheels;
    auto add = [&](qint32 delta, quint8 positiveButton, quint8 negativeButton) {
        if (delta == 0) {
            return;
        }
        const double points = std::abs(static_cast<double>(delta));
        const int clicks = std::max(1, static_cast<int>(std::lround(points / kPointsPerWheelClick)));
        wheels.append({delta > 0 ? positiveButton : negativeButton, clicks});
    };
    add(verticalDelta, 4, 5);
    add(horizontalDelta, 6, 7);
    return wheels;
}

} // namespace mivo
