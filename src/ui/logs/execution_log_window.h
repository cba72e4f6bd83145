#pragma once

#include <QUuid>

namespace mivo {

/// The execution-log window ("execution-logs") as the rest of the interface reaches it: one
/// window, brought forward when it is open. Main thread.
class ExecutionLogWindow {
public:
    virtual ~ExecutionLogWindow() = default;

    /// Opens the window, or brings it forward, with its current scope.
    virtual void open() = 0;
    /// Opens the window scoped to one run.
    virtual void openExecution(const QUuid& executionID) = 0;
};

} // namespace mivo
