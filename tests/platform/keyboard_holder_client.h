#pragma once

#include <QProcess>
#include <QString>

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
