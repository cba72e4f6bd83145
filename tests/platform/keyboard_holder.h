#pragma once

#include "support/task_helpers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace mivo::test {

/// Runs xdotool, which sends keys and clicks through the X server (XTest), and checks it worked.
inline void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

/// Spins the event loop until `done` holds, at most 5 s.
inline bool spinFor(const std::function<bool()>& done) {
    return detail::spinUntil(done, std::chrono::milliseconds(5000));
}

/// The keyboard_holder helper program: another X client that grabs the keyboard on request.
class KeyboardHolder final {
public:
    explicit KeyboardHolder(const QString& program) {
        m_process.start(program, {});
        m_started = m_process.waitForStarted(10000);
    }
    ~KeyboardHolder() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;

    bool isStarted() const { return m_started; }
    /// "granted" or "refused".
    QString grab() { return ask("grab\n"); }
    QString release() { return ask("release\n"); }

private:
    QString ask(const char* command) {
        m_process.write(command);
        m_process.waitForBytesWritten(5000);
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000)) {
                return QStringLiteral("no answer");
            }
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    bool m_started = false;
};

} // namespace mivo::test
