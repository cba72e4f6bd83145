#include "platform/linux/pulse_audio_system.h"
#include "support/task_helpers.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace mivo {
namespace {

/// A PulseAudio server of the test's own on a socket in a temporary folder, with one null
/// sink ("mivo_speakers") and, when asked, one null source ("mivo_microphone").
class PulseServer {
public:
    explicit PulseServer(bool withMicrophone) {
        if (!m_folder.isValid() || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            m_problem = "pulseaudio is not installed";
            return;
        }
        m_socket = m_folder.filePath(QStringLiteral("native"));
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

bool near(std::optional<double> value, double expected) {
    return value && std::abs(*value - expected) < 0.001;
}

TEST(PulseAudioSystemSystem, ReadsAndSetsVolumeAndMuteAndSeesChanges) {
    PulseServer server(true);
    if (!server.problem().empty()) {
        GTEST_SKIP() << "No sound server for this test: " << server.problem();
    }
    PulseAudioSystem audio;
    int changes = 0;
    QObject::connect(&audio, &AudioSystem::changed, [&] { ++changes; });
    test::detail::spinUntil([&] { return audio.state() && audio.state()->output && audio.state()->input; },
                            10s);
    ASSERT_TRUE(audio.state().has_value());
    const AudioState initial = *audio.state();
    ASSERT_TRUE(initial.output.has_value());
    EXPECT_EQ(initial.output->device,
              (AudioDevice{QStringLiteral("mivo_speakers"), QStringLiteral("Speakers")}));
    ASSERT_TRUE(initial.input.has_value());
    EXPECT_EQ(initial.input->device.uid, QStringLiteral("mivo_microphone"));
    EXPECT_EQ(initial.outputDevices, QList<AudioDevice>{initial.output->device});

    ASSERT_TRUE(test::runTask(audio.setOutputVolume(0.25)));
    test::detail::spinUntil([&] { return near(audio.state()->output->volume, 0.25); }, 5s);
    EXPECT_TRUE(near(audio.state()->output->volume, 0.25));
    ASSERT_TRUE(test::runTask(audio.setOutputMuted(true)));
    test::detail::spinUntil([&] { return audio.state()->output->muted == true; }, 5s);
    EXPECT_EQ(audio.state()->output->muted, true);

    // Changes made by another program arrive as events.
    const int before = changes;
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("set-sink-volume"), QStringLiteral("mivo_speakers"), QStringLiteral("150%")}));
    test::detail::spinUntil([&] { return near(audio.state()->output->volume, 1.0); }, 5s);
    EXPECT_TRUE(near(audio.state()->output->volume, 1.0)) << "a volume above 100% reads as 1";
    EXPECT_GT(changes, before);

    EXPECT_FALSE(test::runTask(audio.setDefaultOutput(QStringLiteral("no_such_sink"))));
}

TEST(PulseAudioSystemSystem, ASinksMonitorIsNoInputDevice) {
    PulseServer server(false);
    if (!server.problem().empty()) {
        GTEST_SKIP() << "No sound server for this test: " << server.problem();
    }
    PulseAudioSystem audio;
    test::detail::spinUntil([&] { return audio.state() && audio.state()->output; }, 10s);
    ASSERT_TRUE(audio.state() && audio.state()->output);
    EXPECT_FALSE(audio.state()->input.has_value()) << "the default source is the speakers' monitor";
}

TEST(PulseAudioSystemSystem, WithoutAServerTheStateIsUnknownAndWritesFail) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/mivo-no-server");
    {
        PulseAudioSystem audio;
        EXPECT_FALSE(test::runTask(audio.setOutputVolume(0.5)));
        EXPECT_FALSE(audio.state().has_value());
    }
    if (saved.isEmpty()) {
        qunsetenv("PULSE_SERVER");
    } else {
        qputenv("PULSE_SERVER", saved);
    }
}

} // namespace
} // namespace mivo
