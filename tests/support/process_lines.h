#pragma once

#include <QProcess>
#include <QString>
#include <functional>

namespace mivo::test {

/// Reads a helper program's lines until one satisfies `wanted` (true) or it stays silent for
/// 10 s or ends (false). With `last`, every "text <…>" line's text goes there, as the typing
/// target prints it.
inline bool waitForLine(QProcess& process, const std::function<bool(const QString&)>& wanted,
                        QString* last = nullptr) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            if (last != nullptr && line.startsWith(u"text ")) {
                *last = line.mid(5);
            }
            if (wanted(line)) {
                return true;
            }
        }
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) {
            return false;
        }
    }
    return false;
}

} // namespace mivo::test
