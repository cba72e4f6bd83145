#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace mivo::test {

/// Runs a helper program to its end and gives its standard output (none when it hangs for a
/// minute: on a loaded machine a search of the display's windows may take seconds).
QString runProgram(const QString& program, const QStringList& arguments);
/// Asks `condition` every 100 ms until it holds or `timeoutMs` pass; gives its last answer.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
/// Whether the process shows our own window: titled "Mivo", mapped, and owned by `pid` (an
/// earlier test's window may still be on the display for a moment).
bool mainWindowIsViewable(qint64 pid);
/// Whether the process shows a mapped window whose whole title is `title`.
bool windowIsViewable(qint64 pid, const QString& title);
/// The environment the application under test starts with: its folders in `home`.
QProcessEnvironment applicationEnvironment(const QString& home, const QString& platform);

/// Reads the process's output into `collected` until it holds `text`, the process ends or
/// `timeoutMs` pass; gives whether it holds the text. The bound only ends a wait for output that
/// never comes: a sanitized start on a loaded machine may take most of a minute.
bool waitForOutput(QProcess& process, QString& collected, const QString& text, int timeoutMs = 90000);

} // namespace mivo::test
