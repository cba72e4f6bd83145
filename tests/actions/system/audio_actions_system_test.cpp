#include "../../platform/pulse_server.h"
#include "../input/input_action_test_support.h"
#include "actions/system/set_volume_action_handler.h"
#include "actions/system/switch_audio_output_device_action_handler.h"
#include "actions/system/toggle_volume_mute_action_handler.h"
#include "model/configurations/rule_audio_output_device_selection.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/system_clock.h"
#include "support/task_helpers.h"

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;

QString qs(const char* text) { return QString::fromUtf8(text); }

/// The volume, mute and output device actions against a PulseAudio server of the test's own with
/// two null sinks.
class AudioActionsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.problem().empty()) {
            GTEST_SKIP() << "No sound server for this test: " << server.problem();
        }
        ASSERT_TRUE(server.pactl({qs("load-module"), qs("module-null-sink"), qs("sink_name=mivo_headphones"),
                                  qs("sink_properties=device.description=Headphones")}));
        audio = std::make_unique<PulseAudioSystem>();
        ASSERT_TRUE(test::detail::spinUntil(
            [&] {
                return audio->state() && audio->state()->output && audio->state()->outputDevices.size() == 2;
            },
            10000ms));
    }

    QString run(const RuleActionHandler& handler, RuleComponentValue::Dictionary values = {}) {
        try {
            return test::runTask(handler.execute(test::inputActionContext(catalog, std::move(values))),
                                 10000ms)
                .outcome.reason()
                .code;
        } catch (const RuleCodedError& error) {
            return error.code();
        }
    }

    test::PulseServer server{false};
    std::unique_ptr<PulseAudioSystem> audio;
    SystemClock clock;
    RuleComponentCatalog catalog{{}, clock};
};

TEST_F(AudioActionsSystemTest, VolumeReadsBackWhatWasSet) {
    const SetVolumeActionHandler handler(SetVolumeActionHandler::performSetVolume(*audio));
    EXPECT_EQ(run(handler, {{qs("volume"), RuleComponentValue::integer(30)}}), qs("volume_set"));
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return std::abs(audio->state()->output->volume.value_or(0) - 0.30) < 0.005; }, 5000ms));
}

TEST_F(AudioActionsSystemTest, MuteTogglesOnAndOff) {
    const ToggleVolumeMuteActionHandler handler(
        ToggleVolumeMuteActionHandler::performToggleVolumeMute(*audio));
    EXPECT_EQ(run(handler), qs("volume_mute_toggled"));
    EXPECT_TRUE(test::detail::spinUntil([&] { return audio->state()->output->muted == true; }, 5000ms));
    EXPECT_EQ(run(handler), qs("volume_mute_toggled"));
    EXPECT_TRUE(test::detail::spinUntil([&] { return audio->state()->output->muted == false; }, 5000ms));
}

TEST_F(AudioActionsSystemTest, SwitchingMakesTheSecondSinkTheDefault) {
    const SwitchAudioOutputDeviceActionHandler handler(*audio, clock);
    EXPECT_EQ(run(handler, {{qs("audioOutputDevice"),
                             audioOutputDeviceSelectionValue(qs("mivo_headphones"), qs("Headphones"))}}),
              qs("audio_output_device_switched"));
    EXPECT_EQ(audio->state()->output->device.uid, qs("mivo_headphones"));
}

} // namespace
} // namespace mivo
