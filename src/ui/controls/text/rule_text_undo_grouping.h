#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace mivo {

/// How text edits are grouped for undo: `run(key, body)` runs `body` exactly once, at once.
/// The rule editor installs a handler that records every edit made in the body under `key`, so
/// that a run of typing in one field becomes one undo step; the default only runs the body. A run
/// inside another's body belongs to the outer edit: the outer key holds.
class RuleTextUndoGroupingAction final {
public:
    using Handler = std::function<void(const QString& key, const std::function<void()>& body)>;

    /// Only runs the body.
    RuleTextUndoGroupingAction();
    explicit RuleTextUndoGroupingAction(Handler handler);

    void run(const QString& key, const std::function<void()>& body) const { (*m_handler)(key, body); }

    /// The same handler (copies of one action compare equal).
    bool operator==(const RuleTextUndoGroupingAction& other) const { return m_handler == other.m_handler; }

private:
    std::shared_ptr<const Handler> m_handler;
};

/// Environment key of the undo grouping of text edits; the default only runs the body.
struct RuleTextUndoGroupingKey {
    using Value = RuleTextUndoGroupingAction;
    static Value defaultValue() { return {}; }
};

} // namespace mivo
