#pragma once

#include "support/task_helpers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace mivo::test {

/// One running window_client: an application of its own class whose windows the test opens,
/// retitles and closes.
class WindowClient {
public:
    explicit WindowClient(const QString& windowClass) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MIVO_WINDOW_CLIENT), {windowClass});
    }
    ~WindowClient() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    qint64 processIdentifier() const { return m_process.processId(); }

    /// Opens a window; its X id, once mapped.
    std::optional<quint64> open(const QString& name, const QString& title) {
        m_process.write(QStringLiteral("open %1 %2\n").arg(name, title).toUtf8());
        return opened();
    }
    /// Opens an untyped window transient for the window `owner` (a dialog); its X id, once mapped.
    std::optional<quint64> openTransient(const QString& name, const QString& owner, const QString& title) {
        m_process.write(QStringLiteral("transient %1 %2 %3\n").arg(name, owner, title).toUtf8());
        return opened();
    }

    /// Destroys the window; true once the client says so.
    bool close(const QString& name) {
        m_process.write(QStringLiteral("close %1\n").arg(name).toUtf8());
        return waitForLine() == QStringLiteral("closed ") + name;
    }

private:
    std::optional<quint64> opened() {
        const QString reply = waitForLine();
        const QStringList words = reply.split(u' ');
        if (words.size() != 3 || words[0] != u"opened") {
            ADD_FAILURE() << "no window: " << reply.toStdString();
            return std::nullopt;
        }
        return words[2].toULongLong();
    }

    QString waitForLine() {
        detail::spinUntil([&] { return m_process.canReadLine() || m_process.waitForReadyRead(10); }, 10s);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
};

inline bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace mivo::test
