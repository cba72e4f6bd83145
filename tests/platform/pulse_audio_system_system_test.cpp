#include "platform/linux/pulse_audio_system.h"
#include "pulse_server.h"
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

using test::PulseServer;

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
    EXPECT_EQ(initial.output->device.uid, QStringLiteral("mivo_speakers"));
    EXPECT_EQ(initial.output->device.name, QStringLiteral("Speakers"));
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
