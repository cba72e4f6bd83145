#pragma once

#include "platform/hotkey_center.h"

#include <QSet>

namespace mivo {

/// Global hotkeys on the simulated desktop: tests press combinations (and their auto-repeats)
/// and hold combinations for another client, which makes their grabs fail.
class SimulatedHotkeyCenter final : public HotkeyCenter {
public:
    bool isSupported() const override { return m_supported; }
    void setSupported(bool supported) { m_supported = supported; }

    /// Another client takes `combination` (or lets it go): this program's grabs of it fail.
    void holdForOtherClient(HotkeyCombination combination) { m_heldElsewhere.insert(combination); }
    void releaseForOtherClient(HotkeyCombination combination) { m_heldElsewhere.remove(combination); }

    /// The user presses the combination; it reaches registrations only while it is held here.
    void press(HotkeyCombination combination) { deliverPress(combination, false); }
    /// The keyboard repeats a held press.
    void repeat(HotkeyCombination combination) { deliverPress(combination, true); }

    /// How often the system was asked for a combination.
    int grabRequests() const { return m_grabRequests; }

protected:
    QFuture<bool> grab(HotkeyCombination combination) override {
        ++m_grabRequests;
        return QtFuture::makeReadyFuture(!m_heldElsewhere.contains(combination));
    }
    void release(HotkeyCombination) override {}

private:
    bool m_supported = true;
    QSet<HotkeyCombination> m_heldElsewhere;
    int m_grabRequests = 0;
};

} // namespace mivo
