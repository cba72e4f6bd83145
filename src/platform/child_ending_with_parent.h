#pragma once

#include <QString>
#include <QStringList>

namespace mivo {

/// A child's program and arguments.
struct ChildCommand {
    QString program;
    QStringList arguments;
};

/// `program` with `arguments`, started so that the child ends with Mivo: through setpriv
/// (util-linux), which sets the parent-death signal (SIGKILL) in the child and then becomes
/// `program` (found on PATH), keeping its pid. A child left running after Mivo was killed, or
/// after it lost its display, would otherwise run on under another parent. The signal comes
/// when the thread that started the child ends: start it from a thread that lives as long as
/// Mivo does (the main thread). A `program` that cannot be run is setpriv's complaint on
/// standard error and a nonzero exit, not a failure to start.
inline ChildCommand childEndingWithParent(const QString& program, const QStringList& arguments) {
    return {
        QStringLiteral("/usr/bin/setpriv"),
        QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), QStringLiteral("--"), program} +
            arguments};
}

} // namespace mivo
