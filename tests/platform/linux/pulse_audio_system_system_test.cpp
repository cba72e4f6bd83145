#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/reconnect_backoff.h"
#include "platform/pulse_server.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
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

using test::PulseServer;

bool near(std::optional<double> value, double expected) {
    return value && std::abs(*value - expected) < 0.001;
}

/// How often libpulse's loop thread ("threaded-ml") of this process has been switched to; none
/// when there is no such thread.
std::optional<long long> soundThreadSwitches() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "threaded-ml") {
            continue;
        }
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        long long switches = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:")) {
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        return switches;
    }
    return std::nullopt;
}

/// The client's shared memory pools mapped in this process: each connection attempt makes one.
int soundPoolMappings() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? int(maps.readAll().count("memfd:pulseaudio")) : -1;
}

/// PULSE_SERVER set for one test.
class ServerName {
public:
    explicit ServerName(const QByteArray& name)
        : m_saved(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", name);
    }
    ~ServerName() {
        if (m_saved.isEmpty()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", m_saved);
        }
    }

private:
    QByteArray m_saved;
};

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
    EXPECT_EQ(initial.output->device.uid, QStringLiteral("mivo_speakers"));
    EXPECT_EQ(initial.output->device.name, QStringLiteral("Speakers"));
    ASSERT_TRUE(initial.input.has_value());
    EXPECT_EQ(initial.input->device.uid, QStringLiteral("mivo_microphone"));
    EXPECT_EQ(initial.outputDevices, QList<AudioDevice>{initial.output->device});

    ASSERT_EQ(test::runTask(audio.writeOutputVolume(0, 0.25)).setStatus, std::optional(0));
    test::detail::spinUntil([&] { return near(audio.state()->output->volume, 0.25); }, 5s);
    EXPECT_TRUE(near(audio.state()->output->volume, 0.25));
    ASSERT_EQ(test::runTask(audio.writeOutputMute(0, true)).setStatus, std::optional(0));
    test::detail::spinUntil([&] { return audio.state()->output->muted == true; }, 5s);
    EXPECT_EQ(audio.state()->output->muted, true);

    // Changes made by another program arrive as events.
    const int before = changes;
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("set-sink-volume"), QStringLiteral("mivo_speakers"), QStringLiteral("150%")}));
    test::detail::spinUntil([&] { return near(audio.state()->output->volume, 1.0); }, 5s);
    EXPECT_TRUE(near(audio.state()->output->volume, 1.0)) << "a volume above 100% reads as 1";
    EXPECT_GT(changes, before);

    EXPECT_EQ(test::runTask(audio.setDefaultOutput(QStringLiteral("no_such_sink"))),
              AudioSystem::statusNoEntity);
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

TEST(PulseAudioSystemSystem, WithoutAServerNothingRunsUntilItsSocketAppears) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString socket = runtime.filePath(QStringLiteral("pulse/native"));
    const ServerName name("unix:" + socket.toUtf8());
    PulseAudioSystem audio;
    test::detail::spinUntil([] { return false; }, 500ms);
    const std::optional<long long> switches = soundThreadSwitches();
    ASSERT_TRUE(switches.has_value()) << "no libpulse loop thread in this process";

    // Longer than the first retry of a schedule would wait.
    test::detail::spinUntil([] { return false; }, ReconnectBackoff::firstDelay + 1s);
    EXPECT_EQ(soundPoolMappings(), 0) << "an attempt was made without a socket";
    EXPECT_EQ(soundThreadSwitches(), switches) << "the sound thread woke while nothing changed";
    EXPECT_FALSE(audio.state().has_value());

    // The folder comes first, then the server's socket in it.
    ASSERT_TRUE(QDir().mkpath(runtime.filePath(QStringLiteral("pulse"))));
    test::detail::spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(soundPoolMappings(), 0) << "an attempt was made without a socket";
    PulseServer server(false, socket);
    if (!server.problem().empty()) {
        GTEST_SKIP() << "No sound server for this test: " << server.problem();
    }
    // Sooner than any retry on a schedule.
    test::detail::spinUntil([&] { return audio.state() && audio.state()->output; }, 4s);
    ASSERT_TRUE(audio.state() && audio.state()->output) << "no connection when the socket appeared";
    EXPECT_EQ(audio.state()->output->device.uid, QStringLiteral("mivo_speakers"));
}

TEST(PulseAudioSystemSystem, WithoutAServerTheStateIsUnknownAndWritesFail) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/mivo-no-server");
    {
        PulseAudioSystem audio;
        const AudioElementWrite write = test::runTask(audio.writeOutputVolume(0, 0.5));
        EXPECT_FALSE(write.setStatus.has_value());
        EXPECT_EQ(write.settableStatus, AudioSystem::statusNoServer);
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
