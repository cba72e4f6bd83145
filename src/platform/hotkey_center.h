#pragma once

#include <QFuture>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <functional>
#include <map>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

class HotkeyCenter;

/// A key with the modifiers held with it, as rule files store them: the stored key code and
/// the `KeyModifier` bits.
struct HotkeyCombination {
    quint16 keyCode = 0;
    quint8 modifiers = 0;

    friend bool operator==(const HotkeyCombination&, const HotkeyCombination&) = default;
};

inline size_t qHash(const HotkeyCombination& combination, size_t seed = 0) noexcept {
    return qHashMulti(seed, combination.keyCode, combination.modifiers);
}

/// Which presses of a held combination reach a registration.
enum class HotkeyRepeat {
    /// The first key-down only: holding the keys fires once.
    once,
    /// Every key-down, the keyboard's auto-repeats included.
    every,
};

/// One combination of a batch: what `HotkeyCenter::registerHotkey` takes.
struct HotkeyRequest {
    HotkeyCombination combination;
    HotkeyRepeat repeat = HotkeyRepeat::once;
    std::function<void()> onPress;
};

/// A combination taken for one caller; released when destroyed or reset. Move only; it must
/// not outlive the center that made it.
class HotkeyRegistration final {
public:
    HotkeyRegistration() = default;
    HotkeyRegistration(HotkeyRegistration&& other) noexcept;
    HotkeyRegistration& operator=(HotkeyRegistration&& other) noexcept;
    HotkeyRegistration(const HotkeyRegistration&) = delete;
    HotkeyRegistration& operator=(const HotkeyRegistration&) = delete;
    ~HotkeyRegistration() { reset(); }

    /// False for a registration the center refused, and after `reset`.
    bool isActive() const { return m_center != nullptr; }
    void reset();

private:
    friend class HotkeyCenter;
    HotkeyRegistration(HotkeyCenter* center, quint64 id)
        : m_center(center)
        , m_id(id) {}

    HotkeyCenter* m_center = nullptr;
    quint64 m_id = 0;
};

/// Global hotkeys: key combinations this program takes on the whole desktop, so that pressing
/// one reaches it whichever window has the focus (and no other client gets that press).
///
/// A combination is taken from the system once, however many registrations share it, and
/// given back when the last of them goes; every registration of a pressed combination is
/// called. A combination that another client holds already is refused, never half taken.
/// Main thread; the system is asked off it.
class HotkeyCenter {
public:
    virtual ~HotkeyCenter();

    /// False where the desktop has no global hotkeys (no X11 display): every registration is
    /// refused.
    virtual bool isSupported() const = 0;

    /// Takes `combination` and calls `onPress` on the main thread for each press that
    /// `repeat` lets through. Completes with an inactive registration when the system refused
    /// the combination (another client holds it, its key is not on the keyboard, no support).
    QCoro::Task<HotkeyRegistration> registerHotkey(HotkeyCombination combination, HotkeyRepeat repeat,
                                                   std::function<void()> onPress);

    /// Registers every request as `registerHotkey` would, in their order, in one task: the
    /// system is asked for every combination before any answer is awaited. One registration
    /// per request, at its place, inactive for a refused one.
    QCoro::Task<std::vector<HotkeyRegistration>> registerHotkeys(std::vector<HotkeyRequest> requests);

    /// The combinations this program holds now.
    QList<HotkeyCombination> heldCombinations() const;

protected:
    HotkeyCenter() = default;

    /// Asks the system for `combination`; the result says whether it was granted. Each call is
    /// followed by one `release` of the same combination once no registration needs it.
    virtual QFuture<bool> grab(HotkeyCombination combination) = 0;
    /// Gives a combination back (nothing when it was refused).
    virtual void release(HotkeyCombination combination) = 0;

    /// A key-down of a held combination (`isRepeat` for the keyboard's auto-repeat), reported
    /// by the backend on the main thread.
    void deliverPress(HotkeyCombination combination, bool isRepeat);

private:
    friend class HotkeyRegistration;

    struct Entry {
        HotkeyCombination combination;
        HotkeyRepeat repeat;
        std::function<void()> onPress;
    };
    struct Held {
        QFuture<bool> grant;
        int count = 0;
    };

    void unregister(quint64 id);
    bool isGranted(HotkeyCombination combination) const;
    /// Records registration `id` and asks the system for its combination unless a grant is
    /// held or under way; the grant the registration waits for.
    QFuture<bool> add(quint64 id, HotkeyRequest request);
    /// The registration `id` becomes once `grant` has finished.
    HotkeyRegistration settled(quint64 id, const QFuture<bool>& grant);

    // Ordered by registration, so presses reach registrations in the order they were made.
    std::map<quint64, Entry> m_registrations;
    QHash<HotkeyCombination, Held> m_combinations;
    quint64 m_nextID = 1;
};

} // namespace mivo
