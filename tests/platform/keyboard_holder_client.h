#pragma once

#include "support/task_helpers.h"

#include <QProcess>
#include <QString>
#include <chrono>

namespace mivo::test {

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
    /// Grabs as soon as the keyboard is free, asking again while it is refused, for at most
    /// `limit`: another client's release reaches the server a moment after that client sent
    /// it, and the server tells no one when a grab ends. "granted", or the last answer.
    QString grabOnceFree(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        QString answer;
        detail::spinUntil(
            [&] {
                answer = grab();
                return answer != QStringLiteral("refused");
            },
            limit);
        return answer;
    }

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
