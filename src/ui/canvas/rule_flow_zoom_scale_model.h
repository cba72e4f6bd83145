#pragma once

#include "platform/clock.h"

#include <QtGlobal>
#include <chrono>
#include <functional>

// The canvas scale split in two. Cards render their contents at the layout scale, which changes
// only once a zoom has been quiet for 0.1 s and at most every 0.16 s; the visual scale, a plain
// transform, covers the rest at once. The drawing is scaled by their product. Main thread.

namespace mivo {

class RuleFlowZoomScaleModel final {
public:
    static constexpr std::chrono::milliseconds commitDebounceDelay{100};
    static constexpr std::chrono::milliseconds minimumCommitInterval{160};

    RuleFlowZoomScaleModel(Clock& clock, qreal initialScale);

    qreal layoutScale() const { return m_layoutScale; }
    qreal visualScale() const { return m_visualScale; }
    qreal effectiveScale() const { return m_layoutScale * m_visualScale; }
    bool hasPendingCommit() const { return m_pendingCommit.isActive(); }

    /// Called after every change of either scale, also when the values stay the same.
    void setOnScaleChange(std::function<void()> callback) { m_onScaleChange = std::move(callback); }

    /// Shows a requested scale at once through the visual scale and schedules its commit.
    void setScale(qreal scale);
    /// Makes the scale the layout scale; run by the scheduled commit.
    void commitScale(qreal scale);
    /// Makes the scale the layout scale at once, dropping a scheduled commit.
    void resetScale(qreal scale);

private:
    void changed();

    Clock& m_clock;
    qreal m_layoutScale;
    qreal m_visualScale = 1.0;
    std::function<void()> m_onScaleChange;
    ClockTimer m_pendingCommit;
    Clock::Duration m_lastCommit;
};

} // namespace mivo
