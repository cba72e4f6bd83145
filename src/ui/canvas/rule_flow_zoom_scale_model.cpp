#include "ui/canvas/rule_flow_zoom_scale_model.h"

#include <algorithm>

namespace mivo {

namespace {
qreal floored(qreal scale) { return std::max(0.001, scale); }
} // namespace

RuleFlowZoomScaleModel::RuleFlowZoomScaleModel(Clock& clock, qreal initialScale)
    : m_clock(clock)
    , m_layoutScale(floored(initialScale))
    , m_lastCommit(clock.continuousNow()) {}

void RuleFlowZoomScaleModel::setScale(qreal scale) {
    const qreal requested = floored(scale);
    m_pendingCommit.stop();
    m_visualScale = requested / floored(m_layoutScale);
    changed();
    const Clock::Duration sinceCommit = m_clock.continuousNow() - m_lastCommit;
    const Clock::Duration delay = std::max<Clock::Duration>(
        commitDebounceDelay,
        std::max<Clock::Duration>(Clock::Duration::zero(), minimumCommitInterval - sinceCommit));
    // The timer stops with the model, so a commit never outlives it.
    m_pendingCommit = m_clock.startTimer(delay, [this, requested] { commitScale(requested); });
}

void RuleFlowZoomScaleModel::commitScale(qreal scale) {
    m_layoutScale = floored(scale);
    m_visualScale = 1.0;
    m_pendingCommit.stop();
    m_lastCommit = m_clock.continuousNow();
    changed();
}

void RuleFlowZoomScaleModel::resetScale(qreal scale) {
    m_pendingCommit.stop();
    m_layoutScale = floored(scale);
    m_visualScale = 1.0;
    m_lastCommit = m_clock.continuousNow();
    changed();
}

void RuleFlowZoomScaleModel::changed() {
    if (m_onScaleChange) {
        m_onScaleChange();
    }
}

} // namespace mivo
