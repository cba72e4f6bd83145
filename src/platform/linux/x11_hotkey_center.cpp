#include "platform/linux/x11_hotkey_center.h"

#include "platform/key_codes.h"
#include "platform/linux/xcb_event_thread.h"
#include "platform/linux/xcb_reply.h"
#include "platform/linux/xcb_request_queue.h"
#include "platform/linux/xcb_xkb.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

Q_LOGGING_CATEGORY(lcHotkeys, "mivo.platform.hotkeys")

namespace mivo {

namespace {

constexpr quint32 kNumLockKeysym = 0xff7f;
// The modifiers a hotkey is made of; the rest of an event's state (locks, AltGr) is ignored
// when a press is matched, since the grab decided already.
constexpr uint16_t kHotkeyModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct Request {
    enum class Kind { grab, release, yieldKeyboard };
    Kind kind = Kind::grab;
    HotkeyCombination combination; // grabs and releases
    QPromise<bool> promise;        // grabs only
};

/// One XInput event mask with a single word.
struct RawEventMask {
    xcb_input_event_mask_t head;
    uint32_t mask;
};

/// One passive grab: a key code with the full modifier mask (a lock variant included).
struct KeyGrab {
    xcb_keycode_t keyCode;
    uint16_t modifiers;
};

/// The grabs of one combination, sent and not yet answered; with the request that asked for
/// them, when one did.
struct SentGrab {
    HotkeyCombination combination;
    std::vector<KeyGrab> grabs;
    std::vector<xcb_void_cookie_t> cookies;
    std::optional<Request> request;
};

quint32 pressKey(xcb_keycode_t keyCode, uint16_t modifiers) { return (quint32(keyCode) << 16) | modifiers; }

} // namespace

/// Everything that touches the X connection; runs on its worker thread.
class X11HotkeyCenter::Worker final : public XcbEventThread::Handler {
public:
    Worker(X11HotkeyCenter* owner, std::shared_ptr<std::atomic<bool>> noDisplay)
        : m_owner(owner)
        , m_noDisplay(std::move(noDisplay)) {}

    ~Worker() override {
        m_thread.reset(); // joins before the members it uses go
    }

    void start() { m_thread = std::make_unique<XcbEventThread>(*this); }

    /// A batch of 500 grabs wakes the worker once, not once per grab: every turn takes all
    /// queued requests.
    void submit(Request request) {
        if (m_requests.push(std::move(request))) {
            m_thread->wake();
        }
    }

private:
    void started(xcb_connection_t* connection, xcb_window_t root) override {
        m_connection = connection;
        m_root = root;
        if (connection == nullptr) {
            m_noDisplay->store(true);
            return;
        }
        m_symbols = xcb_key_symbols_alloc(connection);
        setUpXkb();
        setUpXInput();
        readKeymap();
        readLockMasks();
    }

    void setUpXkb() {
        const auto* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
        if (xkb == nullptr || !xkb->present) {
            qCWarning(lcHotkeys) << "The X server has no XKB: a held hotkey fires with every auto-repeat";
            return;
        }
        const XcbReply<xcb_xkb_use_extension_reply_t> version(
            xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr));
        if (!version || !version->supported) {
            qCWarning(lcHotkeys) << "XKB 1.0 is not supported: a held hotkey fires with every auto-repeat";
            return;
        }
        m_xkbFirstEvent = xkb->first_event;
        const XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            m_connection,
            xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
        if (!flags || (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) == 0) {
            qCWarning(lcHotkeys) << "No detectable auto-repeat: a held hotkey fires with every auto-repeat";
        }
        // setxkbmap and a desktop's layout settings replace the keymap with these events.
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        const uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
        xcb_xkb_select_events(m_connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts,
                              nullptr);
    }

    /// XInput 2.1's raw key releases reach this client whoever holds the keyboard: they follow a
    /// held hotkey's key once this client let go of the keyboard for a window of ours.
    void setUpXInput() {
        const auto* input = xcb_get_extension_data(m_connection, &xcb_input_id);
        if (input == nullptr || !input->present) {
            return;
        }
        const XcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
            m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
        if (version &&
            (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1))) {
            m_inputOpcode = input->major_opcode;
        }
    }

    void followRawReleases(bool follow) {
        if (m_followsRawReleases == follow) {
            return;
        }
        m_followsRawReleases = follow;
        RawEventMask masks[] = {{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                                 follow ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0}};
        xcb_input_xi_select_events(m_connection, m_root, 1, &masks[0].head);
        xcb_flush(m_connection);
    }

    /// While a hotkey's key is down the server has made its passive grab an active grab of the
    /// whole keyboard for this connection, which no window of ours can take over: a panel the
    /// hotkey opened asks for the keyboard, is refused, and this gives it up. The key's release
    /// then goes to the panel, so it is followed through raw releases; without them the held
    /// keys are forgotten (a repeat of the key, once the panel is gone, would fire anew).
    void yieldKeyboard() {
        if (m_heldKeys.isEmpty()) {
            // No key of a hotkey is down: the keyboard is not held here.
            return;
        }
        if (m_inputOpcode != 0) {
            // Asked before the ungrab: a release before it comes as a core event, one after it raw.
            followRawReleases(true);
        } else {
            m_heldKeys.clear();
        }
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        qCDebug(lcHotkeys) << "Let go of the keyboard a held hotkey took, for a window of ours";
    }

    void keyCameUp(xcb_keycode_t keyCode) {
        m_heldKeys.remove(keyCode);
        if (m_heldKeys.isEmpty()) {
            followRawReleases(false);
        }
    }

    /// Num Lock's modifier from the current modifier map (none when no modifier carries it).
    void readLockMasks() {
        m_numLockMask = 0;
        const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
        const std::vector<xcb_keycode_t> numLock = keyCodesOfKeysym(kNumLockKeysym);
        if (!mapping || numLock.empty()) {
            return;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                    m_numLockMask = uint16_t(1u << modifier);
                }
            }
        }
    }

    /// Reads the key codes of every keysym of the current keymap in one pass over it (the
    /// columns in order, each over every key code, each key code once per keysym, as
    /// `xcb_key_symbols_get_keycode` looks for one keysym), so that each combination looks its key codes up
    /// instead of scanning the whole keymap again. The keymap's request was sent with `m_symbols`; the second
    /// one here, pipelined behind it, gives the number of keysyms per key code.
    void readKeymap() {
        m_keymap.clear();
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int minKeyCode = setup->min_keycode;
        const int maxKeyCode = setup->max_keycode;
        const XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(m_connection,
                                           xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(minKeyCode),
                                                                    uint8_t(maxKeyCode - minKeyCode + 1)),
                                           nullptr));
        if (!mapping) {
            return;
        }
        const int columns = mapping->keysyms_per_keycode;
        for (int column = 0; column < columns; ++column) {
            for (int keyCode = minKeyCode; keyCode <= maxKeyCode; ++keyCode) {
                const xcb_keysym_t keysym =
                    xcb_key_symbols_get_keysym(m_symbols, xcb_keycode_t(keyCode), column);
                if (keysym == XCB_NO_SYMBOL) {
                    continue;
                }
                // A key code that carries the keysym in several columns is listed once.
                std::vector<xcb_keycode_t>& codes = m_keymap[keysym];
                if (std::find(codes.begin(), codes.end(), xcb_keycode_t(keyCode)) == codes.end()) {
                    codes.push_back(xcb_keycode_t(keyCode));
                }
            }
        }
    }

    /// Every key code of the current keymap that carries `keysym`, in the keymap's order.
    std::vector<xcb_keycode_t> keyCodesOfKeysym(quint32 keysym) const {
        const auto found = m_keymap.constFind(keysym);
        return found != m_keymap.cend() ? *found : std::vector<xcb_keycode_t>();
    }

    void handleEvent(xcb_generic_event_t* event) override {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const auto found =
                m_pressKeys.constFind(pressKey(press->detail, press->state & kHotkeyModifiers));
            if (found == m_pressKeys.cend()) {
                return;
            }
            // With detectable auto-repeat the repeats come without a key-up in between.
            const bool isRepeat = m_heldKeys.contains(press->detail);
            m_heldKeys.insert(press->detail);
            const HotkeyCombination combination = *found;
            QMetaObject::invokeMethod(
                m_owner,
                [owner = m_owner, combination, isRepeat] { owner->deliverPress(combination, isRepeat); },
                Qt::QueuedConnection);
        } else if (type == XCB_KEY_RELEASE) {
            keyCameUp(reinterpret_cast<const xcb_key_release_event_t*>(event)->detail);
        } else if (type == XCB_GE_GENERIC && m_inputOpcode != 0 &&
                   reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == m_inputOpcode &&
                   reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type ==
                       XCB_INPUT_RAW_KEY_RELEASE) {
            keyCameUp(
                xcb_keycode_t(reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event)->detail));
        } else if (type == XCB_MAPPING_NOTIFY) {
            m_keymapChanged =
                reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER ||
                m_keymapChanged;
        } else if (m_xkbFirstEvent != 0 && type == m_xkbFirstEvent) {
            m_keymapChanged = true;
        }
    }

    void turn(bool connected) override {
        for (;;) {
            if (connected && m_keymapChanged) {
                m_keymapChanged = false;
                grabAllAnew();
            }
            takeRequests(connected);
            // The round trips above may have queued events the poll would not wake up for.
            bool handled = false;
            while (connected) {
                xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection);
                if (event == nullptr) {
                    break;
                }
                handleEvent(event);
                std::free(event);
                handled = true;
            }
            if (!handled || !m_keymapChanged) {
                return;
            }
        }
    }

    void stopping() override {
        while (std::optional<Request> request = m_requests.take()) {
            if (request->kind == Request::Kind::grab) {
                request->promise.addResult(false);
                request->promise.finish();
            }
        }
        if (m_symbols != nullptr) {
            xcb_key_symbols_free(m_symbols);
        }
    }

    /// Grabs asked for one after another are sent together and their answers collected in one
    /// pass, so a start with many hotkeys waits for one round trip, not one per hotkey. A
    /// release is done in its place in the order: the grabs before it are settled first.
    void takeRequests(bool connected) {
        std::vector<SentGrab> sent;
        while (std::optional<Request> request = m_requests.take()) {
            switch (request->kind) {
            case Request::Kind::grab:
                request->promise.start();
                if (connected) {
                    sent.push_back(sendGrab(std::move(*request)));
                } else {
                    request->promise.addResult(false);
                    request->promise.finish();
                }
                break;
            case Request::Kind::release:
                settle(sent);
                if (connected) {
                    release(request->combination);
                }
                break;
            case Request::Kind::yieldKeyboard:
                if (connected) {
                    yieldKeyboard();
                }
                break;
            }
        }
        settle(sent);
    }

    /// Answers every sent grab in the order they were asked for.
    void settle(std::vector<SentGrab>& sent) {
        for (SentGrab& grab : sent) {
            const bool granted = settleGrab(grab);
            if (grab.request) {
                grab.request->promise.addResult(granted);
                grab.request->promise.finish();
            }
        }
        sent.clear();
    }

    std::vector<xcb_keycode_t> keyCodesOf(HotkeyCombination combination) const {
        const std::optional<quint32> keysym = KeyCodes::keysym(combination.keyCode);
        if (!keysym) {
            return {};
        }
        return keyCodesOfKeysym(*keysym);
    }

    SentGrab sendGrab(Request request) {
        SentGrab sent = sendGrab(request.combination);
        sent.request = std::move(request);
        return sent;
    }

    /// Sends the grabs of every key code and lock variant of `combination` without waiting.
    SentGrab sendGrab(HotkeyCombination combination) {
        const uint16_t modifiers = KeyCodes::xModifierMask(combination.modifiers);
        std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        if (m_numLockMask != 0) {
            variants.push_back(m_numLockMask);
            variants.push_back(m_numLockMask | XCB_MOD_MASK_LOCK);
        }
        SentGrab sent;
        sent.combination = combination;
        for (const xcb_keycode_t keyCode : keyCodesOf(combination)) {
            for (const uint16_t variant : variants) {
                sent.grabs.push_back({keyCode, uint16_t(modifiers | variant)});
                sent.cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root,
                                                            sent.grabs.back().modifiers, keyCode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        return sent;
    }

    /// Collects the answers of a sent grab (the first check waits for the server once; later
    /// ones find their answers there) and keeps the combination when every grab was granted.
    bool settleGrab(SentGrab& sent) {
        const HotkeyCombination combination = sent.combination;
        if (sent.grabs.empty()) {
            qCInfo(lcHotkeys) << "Key code" << combination.keyCode
                              << "is not on the keyboard: hotkey refused";
            return false;
        }
        std::vector<KeyGrab> granted;
        for (std::size_t i = 0; i < sent.cookies.size(); ++i) {
            const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, sent.cookies[i]));
            if (!error) {
                granted.push_back(sent.grabs[i]);
            }
        }
        if (granted.size() < sent.grabs.size()) {
            qCInfo(lcHotkeys) << "Another client holds key code" << combination.keyCode << "with modifiers"
                              << combination.modifiers << ": hotkey refused";
            ungrab(granted);
            return false;
        }
        for (const KeyGrab& keyGrab : granted) {
            m_pressKeys.insert(pressKey(keyGrab.keyCode, keyGrab.modifiers & kHotkeyModifiers), combination);
        }
        m_grabs.insert(combination, std::move(granted));
        return true;
    }

    void ungrab(const std::vector<KeyGrab>& grabs) {
        for (const KeyGrab& keyGrab : grabs) {
            xcb_ungrab_key(m_connection, keyGrab.keyCode, m_root, keyGrab.modifiers);
        }
        xcb_flush(m_connection);
    }

    void release(HotkeyCombination combination) {
        const auto found = m_grabs.find(combination);
        if (found == m_grabs.end()) {
            return;
        }
        for (const KeyGrab& keyGrab : *found) {
            m_pressKeys.remove(pressKey(keyGrab.keyCode, keyGrab.modifiers & kHotkeyModifiers));
        }
        ungrab(*found);
        m_grabs.erase(found);
    }

    /// After a keymap change the same keys may sit on other key codes, and Num Lock on
    /// another modifier. Only combinations whose grabs would differ are taken anew: typing
    /// through XTest changes the keymap with every character.
    void grabAllAnew() {
        xcb_key_symbols_free(m_symbols);
        m_symbols = xcb_key_symbols_alloc(m_connection);
        const uint16_t previousNumLockMask = m_numLockMask;
        readKeymap();
        readLockMasks();
        const QList<HotkeyCombination> combinations = m_grabs.keys();
        // Every changed combination is released first (a key code one gives up may be one
        // another takes now), then all of them are grabbed anew together: one round trip for
        // all of them.
        std::vector<HotkeyCombination> changedCombinations;
        for (const HotkeyCombination& combination : combinations) {
            QSet<xcb_keycode_t> held;
            for (const KeyGrab& keyGrab : m_grabs.value(combination)) {
                held.insert(keyGrab.keyCode);
            }
            const std::vector<xcb_keycode_t> now = keyCodesOf(combination);
            if (m_numLockMask == previousNumLockMask && held == QSet<xcb_keycode_t>(now.begin(), now.end())) {
                continue;
            }
            changedCombinations.push_back(combination);
        }
        for (const HotkeyCombination& combination : changedCombinations) {
            release(combination);
        }
        std::vector<SentGrab> sent;
        for (const HotkeyCombination& combination : changedCombinations) {
            sent.push_back(sendGrab(combination));
        }
        const int changed = int(sent.size());
        for (SentGrab& grab : sent) {
            if (!settleGrab(grab)) {
                qCWarning(lcHotkeys) << "After a keymap change key code" << grab.combination.keyCode
                                     << "could not be grabbed again; its hotkeys stay silent";
            }
        }
        qCDebug(lcHotkeys) << "The keymap changed:" << changed << "of" << combinations.size()
                           << "hotkeys grabbed anew";
    }

    X11HotkeyCenter* const m_owner;
    const std::shared_ptr<std::atomic<bool>> m_noDisplay;
    XcbRequestQueue<Request> m_requests;

    // Worker thread only.
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
    uint8_t m_xkbFirstEvent = 0;
    /// XInput's opcode when it has raw events for every client (2.1 on); 0 otherwise.
    uint8_t m_inputOpcode = 0;
    bool m_followsRawReleases = false;
    uint16_t m_numLockMask = 0;
    bool m_keymapChanged = false;
    QHash<HotkeyCombination, std::vector<KeyGrab>> m_grabs;
    QHash<quint32, HotkeyCombination> m_pressKeys;
    /// keysym → its key codes in the current keymap (`readKeymap`).
    QHash<quint32, std::vector<xcb_keycode_t>> m_keymap;
    /// The key codes of hotkeys pressed and not released since.
    QSet<xcb_keycode_t> m_heldKeys;

    std::unique_ptr<XcbEventThread> m_thread;
};

X11HotkeyCenter::X11HotkeyCenter(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>(this, m_noDisplay)) {
    m_worker->start();
}

X11HotkeyCenter::~X11HotkeyCenter() = default;

QFuture<bool> X11HotkeyCenter::grab(HotkeyCombination combination) {
    Request request;
    request.combination = combination;
    QFuture<bool> future = request.promise.future();
    m_worker->submit(std::move(request));
    return future;
}

void X11HotkeyCenter::release(HotkeyCombination combination) {
    Request request;
    request.kind = Request::Kind::release;
    request.combination = combination;
    m_worker->submit(std::move(request));
}

void X11HotkeyCenter::yieldKeyboard() {
    Request request;
    request.kind = Request::Kind::yieldKeyboard;
    m_worker->submit(std::move(request));
}

} // namespace mivo
