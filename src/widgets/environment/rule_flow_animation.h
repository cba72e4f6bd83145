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

/// How long the log window's expanding and collapsing takes.
inline constexpr std::chrono::milliseconds logToggleDuration{160};

/// The log window's expanding and collapsing curve: ease-in-out, a cubic bezier through
/// (0.42, 0) and (0.58, 1).
const QEasingCurve& logToggleEaseInOut();

} // namespace mivo
