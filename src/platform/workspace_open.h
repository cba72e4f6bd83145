#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace mivo {

/// An application that a workspace open request started or found running.
struct OpenedApplication {
    QString applicationID; ///< The desktop-file id ("bundle identifier").
    qint64 processID = 0;
};

/// The answer to one workspace open request: the application, or a platform error text.
/// Called once, on the main thread.
using WorkspaceOpenCompletion =
    std::function<void(std::optional<OpenedApplication> application, std::optional<QString> error)>;

} // namespace mivo
