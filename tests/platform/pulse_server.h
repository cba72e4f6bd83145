#pragma once

// A PulseAudio server of a test's own, for the sound tests.

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

namespace mivo::test {

/// A PulseAudio server of the test's own on a socket in a temporary folder (or at `socket`, in
/// a folder that exists), with one null sink ("mivo_speakers") and, when asked, one null source
/// ("mivo_microphone").
class PulseServer {
public:
    explicit PulseServer(bool withMicrophone, QString socket = {}) {
        if (!m_folder.isValid() || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            m_problem = "pulseaudio is not installed";
            return;
        }
        m_socket = socket.isEmpty() ? m_folder.filePath(QStringLiteral("native")) : socket;
        QStringList arguments{
            QStringLiteral("-n"),
            QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--disable-shm=yes"),
            QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(m_socket),
            QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=mivo_speakers "
                           "sink_properties=device.description=Speakers")};
        if (withMicrophone) {
            arguments << QStringLiteral("-L")
                      << QStringLiteral("module-null-source source_name=mivo_microphone");
        }
        auto environment = QProcessEnvironment::systemEnvironment();
        // Its own runtime folder, so that nothing finds or disturbs a server of the session.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        // Off the session bus: a server there takes a bus name that a second one cannot.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Without a bus it would start one of its own through the display.
        environment.remove(QStringLiteral("DISPLAY"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"), arguments);
        for (int i = 0; i < 100 && !QFileInfo::exists(m_socket); ++i) {
            if (m_server.waitForFinished(50)) {
                m_problem = "pulseaudio ended at once: " + m_server.readAll().toStdString();
                return;
            }
        }
        if (!QFileInfo::exists(m_socket)) {
            m_problem = "pulseaudio did not open its socket within 5 s";
        }
        m_savedServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
    }
    ~PulseServer() {
        m_server.kill();
        m_server.waitForFinished(3000);
        if (m_savedServer.isEmpty()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", m_savedServer);
        }
    }

    /// Empty when the server runs; otherwise why not.
    const std::string& problem() const { return m_problem; }

    bool pactl(const QStringList& arguments) const {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished(10'000) && process.exitCode() == 0;
    }

private:
    QTemporaryDir m_folder;
    QString m_socket;
    QProcess m_server;
    QByteArray m_savedServer;
    std::string m_problem;
};

} // namespace mivo::test
