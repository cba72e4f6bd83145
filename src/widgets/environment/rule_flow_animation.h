#pragma once

#include <QEasingCurve>
#include <chrono>

namespace mivo {

/// How long the application's one interface animation runs.
inline constexpr std::chrono::milliseconds ruleFlowEaseOutDuration{300};

/// The application's one interface animation curve: a cubic bezier through (0.22, 1) and
/// (0.36, 1), run over `ruleFlowEaseOutDuration`. Structure changes of lists, tips, expansion
/// and drawers all move with it; made once and shared.
const QEasingCurve& ruleFlowEaseOut();

} // namespace mivo
