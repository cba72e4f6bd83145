#pragma once

#include "engine/triggers/typed_string_trigger_support.h"
#include "platform/keyboard_monitor.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class FocusedWindowMonitor;
class InputInjector;

/// Follows what the user types anywhere on the desktop and recognises when it ends with the
/// target of a typed-string subscription.
///
/// It keeps the most recently typed characters, never more than the longest target. A key
/// press cannot be taken from its window here, so the completing key has reached it like the
/// rest of the target: on completion the monitor erases the whole target with BackSpaces
/// through `InputInjector`, and hands a `Trigger` to its callback once they were sent
/// (nothing fires when they could not be). Its own BackSpaces come back as synthetic presses
/// and are recognised by their count.
///
/// Escape, a press with Super or Ctrl, a navigation or function key, a left, middle or right
/// click and a change of the focused window end the current typing; so does typing in one of
/// this program's own text fields, which never completes a target. Main thread.
class TypedStringKeyboardMonitor final {
public:
    using InputEvent = TypedStringTriggerSupport::InputEvent;
    using Subscriptions = TypedStringTriggerSupport::Subscriptions;
    using Callback = std::function<void(const InputEvent&)>;

    /// Every service must outlive the monitor. `isEditingOwnTextView` tells whether one of this
    /// program's editable text fields has the keyboard focus; empty means never.
    TypedStringKeyboardMonitor(KeyboardMonitor* keyboard, InputInjector* input, FocusedWindowMonitor& focus,
                               std::function<bool()> isEditingOwnTextView);
    ~TypedStringKeyboardMonitor();
    TypedStringKeyboardMonitor(const TypedStringKeyboardMonitor&) = delete;
    TypedStringKeyboardMonitor& operator=(const TypedStringKeyboardMonitor&) = delete;

    /// Retunes the targets and shortens the buffer to the new longest one.
    void updateSubscriptions(Subscriptions subscriptions);
    /// Takes the targets and the callback, and watches the keyboard unless it does already.
    /// Completes with whether the watch runs; when it cannot start, everything is cleared.
    QCoro::Task<bool> start(Subscriptions subscriptions, Callback callback);
    /// Ends the watch and clears the targets, the callback and the buffer.
    void stop();

    bool isMonitoring() const;
    const QString& recentTypedBuffer() const { return m_buffer; }
    qsizetype maximumTargetLength() const { return m_maximumTargetLength; }

    /// What one key press does to the buffer, which it updates. A completion takes the target
    /// off the buffer.
    std::optional<InputEvent> inputEvent(const ObservedKeyPress& press);

private:
    void handleKeyPress(const ObservedKeyPress& press);
    void handlePointerPress(int button);
    void clearBuffer() { m_buffer.clear(); }
    void trimBuffer();
    /// Posts the BackSpaces, then calls the callback with `trigger`.
    QCoro::Task<void> eraseThenFire(int count, TypedStringTriggerSupport::Trigger trigger);

    KeyboardMonitor* m_keyboard;
    InputInjector* m_input;
    FocusedWindowMonitor& m_focus;
    std::function<bool()> m_isEditingOwnTextView;

    Callback m_callback;
    Subscriptions m_subscriptions;
    qsizetype m_maximumTargetLength = 0;
    QString m_buffer;
    std::optional<QUuid> m_focusToken;
    /// Our BackSpaces posted but not seen back yet.
    int m_pendingOwnBackSpaces = 0;
    /// Changes with every start and stop, so a completion that outlived its watch fires nothing.
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

} // namespace mivo
