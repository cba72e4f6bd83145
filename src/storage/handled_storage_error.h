#pragma once

#include <QMap>
#include <QString>
#include <functional>

namespace mivo {

/// A problem the storage handled without failing the operation (the image cache could not be
/// pruned; the rules file was recovered or repaired), as the error reporter receives it: a
/// stable snake_case code and numbers. It never holds a path, a title or other content of the
/// user's.
struct HandledStorageError {
    QString code;
    QMap<QString, qint64> counts;

    friend bool operator==(const HandledStorageError&, const HandledStorageError&) = default;
};

/// Receives handled errors on the main thread. The application passes the error reporter's
/// "report a handled error"; it must return at once.
using HandledStorageErrorSink = std::function<void(const HandledStorageError&)>;

} // namespace mivo
