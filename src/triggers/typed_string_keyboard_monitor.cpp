#include "triggers/typed_string_keyboard_monitor.h"

#include "engine/common_variables/focused_window_monitor.h"
#include "platform/input_injector.h"
#include "platform/key_codes.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcTypedStrings, "mivo.triggers.typed-strings")

namespace mivo {

namespace {

using Support = TypedStringTriggerSupport;

constexpr quint16 kBackSpaceKeyCode = 51;
constexpr quint16 kForwardDeleteKeyCode = 117;
constexpr quint16 kEscapeKeyCode = 53;

} // namespace

TypedStringKeyboardMonitor::TypedStringKeyboardMonitor(KeyboardMonitor* keyboard, InputInjector* input,
                                                       FocusedWindowMonitor& focus,
                                                       std::function<bool()> isEditingOwnTextView)
    : m_keyboard(keyboard)
    , m_input(input)
    , m_focus(focus)
    , m_isEditingOwnTextView(std::move(isEditingOwnTextView)) {}

TypedStringKeyboardMonitor::~TypedStringKeyboardMonitor() { stop(); }

bool TypedStringKeyboardMonitor::isMonitoring() const {
    return m_keyboard != nullptr && m_keyboard->isRunning();
}

void TypedStringKeyboardMonitor::updateSubscriptions(Subscriptions subscriptions) {
    m_subscriptions = std::move(subscriptions);
    m_maximumTargetLength = 0;
    for (const auto& [key, subscription] : m_subscriptions) {
        m_maximumTargetLength =
            std::max(m_maximumTargetLength, Support::characterCount(subscription.targetString));
    }
    trimBuffer();
}

QCoro::Task<bool> TypedStringKeyboardMonitor::start(Subscriptions subscriptions, Callback callback) {
    updateSubscriptions(std::move(subscriptions));
    m_callback = std::move(callback);
    if (m_keyboard == nullptr) {
        stop();
        co_return false;
    }
    if (!m_focusToken) {
        // A change of window ends the typing: what came before was typed somewhere else.
        FocusedWindowMonitor::Handler onFocus = [this](const FocusedWindowMonitor::Event&) {
            clearBuffer();
        };
        m_focusToken = m_focus.subscribe({FocusedWindowMonitor::EventType::focusChanged}, std::move(onFocus));
    }
    if (m_keyboard->isRunning()) {
        co_return true;
    }
    const auto generation = m_generation;
    const quint64 starting = *generation;
    KeyboardMonitor::KeyHandler onKey = [this](const ObservedKeyPress& press) {
        handleKeyPress(press);
    };
    KeyboardMonitor::PointerHandler onPointer = [this](int button) {
        handlePointerPress(button);
    };
    auto watching = m_keyboard->start(std::move(onKey), std::move(onPointer));
    const bool started = co_await watching;
    if (*generation != starting) {
        co_return false; // stopped meanwhile
    }
    if (!started) {
        stop();
        co_return false;
    }
    co_return true;
}

void TypedStringKeyboardMonitor::stop() {
    ++*m_generation;
    if (m_keyboard != nullptr) {
        m_keyboard->stop();
    }
    if (m_focusToken) {
        m_focus.unsubscribe(*std::exchange(m_focusToken, std::nullopt));
    }
    m_callback = {};
    m_subscriptions.clear();
    m_maximumTargetLength = 0;
    m_buffer = QString();
    m_pendingOwnBackSpaces = 0;
}

void TypedStringKeyboardMonitor::trimBuffer() {
    if (m_maximumTargetLength < 1) {
        m_buffer.clear();
        return;
    }
    m_buffer = Support::lastCharacters(m_buffer, m_maximumTargetLength);
}

std::optional<TypedStringKeyboardMonitor::InputEvent>
TypedStringKeyboardMonitor::inputEvent(const ObservedKeyPress& press) {
    if ((press.modifiers & (KeyModifier::command | KeyModifier::control)) != 0 || press.isFunctionKey) {
        clearBuffer();
        return Support::Clear{};
    }
    if (press.keyCode == kBackSpaceKeyCode || press.keyCode == kForwardDeleteKeyCode) {
        m_buffer = Support::droppingLastCharacters(m_buffer, 1);
        return Support::DeleteBackward{};
    }
    if (press.keyCode == kEscapeKeyCode) {
        clearBuffer();
        return Support::Clear{};
    }
    QString kept;
    for (const QString& character : Support::characters(press.characters)) {
        if (Support::isTypedCharacter(character)) {
            kept += character;
        }
    }
    // Return and Tab neither add to the typing nor end it.
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    m_buffer += kept;
    trimBuffer();
    std::vector<Support::Match> matches = Support::longestMatches(m_buffer, m_subscriptions);
    if (matches.empty()) {
        return Support::Append{kept};
    }
    const qsizetype targetLength = Support::characterCount(matches.front().targetString);
    const qsizetype fromThisKey = std::min(Support::characterCount(kept), targetLength);
    Support::Trigger trigger{std::move(matches), m_buffer,
                             Support::droppingLastCharacters(kept, fromThisKey)};
    m_buffer = Support::droppingLastCharacters(m_buffer, targetLength);
    return trigger;
}

void TypedStringKeyboardMonitor::handleKeyPress(const ObservedKeyPress& press) {
    // Our own BackSpaces come back from the synthetic keyboard; they leave the typing alone.
    if (m_pendingOwnBackSpaces > 0 && press.isSynthetic && press.keyCode == kBackSpaceKeyCode) {
        --m_pendingOwnBackSpaces;
        return;
    }
    if (m_isEditingOwnTextView && m_isEditingOwnTextView()) {
        clearBuffer();
        return;
    }
    std::optional<InputEvent> event = inputEvent(press);
    auto* trigger = event ? std::get_if<Support::Trigger>(&*event) : nullptr;
    if (trigger == nullptr) {
        return;
    }
    // Every character of the target has reached the window, the completing one too.
    const auto count = static_cast<int>(Support::characterCount(trigger->matches.front().targetString));
    m_pendingOwnBackSpaces += count;
    eraseThenFire(count, std::move(*trigger));
}

void TypedStringKeyboardMonitor::handlePointerPress(int button) {
    // A click may put the caret anywhere; the wheel does not.
    if (button >= 1 && button <= 3) {
        clearBuffer();
    }
}

QCoro::Task<void> TypedStringKeyboardMonitor::eraseThenFire(int count, Support::Trigger trigger) {
    const auto generation = m_generation;
    const quint64 current = *generation;
    if (m_input == nullptr) {
        m_pendingOwnBackSpaces = 0;
        co_return;
    }
    try {
        auto erasing = m_input->pressKey(kBackSpaceKeyCode, count);
        co_await erasing;
    } catch (const InputInjectionError& error) {
        if (*generation == current) {
            // What was sent of them may still come back; presses of the user's own look alike.
            m_pendingOwnBackSpaces = 0;
            qCWarning(lcTypedStrings).noquote()
                << "A typed target was not erased, so its rule does not run:" << error.message();
        }
        co_return;
    }
    if (*generation != current || !m_callback) {
        co_return;
    }
    const Callback callback = m_callback;
    callback(trigger);
}

} // namespace mivo
