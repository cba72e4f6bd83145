#include "model/catalog/trigger_keys.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_audio_system.h"
#include "platform/sim/simulated_clock.h"
#include "triggers/audio_device_changed_trigger_provider.h"
#include "triggers/trigger_test_support.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = AudioDeviceChangedTriggerProvider::DeviceKind;

const AudioDevice kSpeakers{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), 73};
const AudioDevice kHeadset{QStringLiteral("bluez.headset"), QStringLiteral("Headset"), 74};

AudioState stateWith(std::optional<AudioDevice> output, std::optional<AudioDevice> input,
                     double volume = 0.5) {
    AudioState state;
    if (output) {
        state.output = AudioEndpoint{*output, volume, false};
    }
    if (input) {
        state.input = AudioEndpoint{*input, volume, false};
    }
    return state;
}

class AudioDeviceTriggerTest : public ::testing::Test {
protected:
    void start(AudioDeviceChangedTriggerProvider& provider) {
        runTask(provider.update({keyOf(provider.componentKey().rawValue())}));
    }
    /// The payload values without the component-key prefix.
    static std::map<QString, QString> payloadOf(const RuleTriggerEvent& event) {
        std::map<QString, QString> values;
        for (const auto& [key, value] : event.payload.values) {
            values.emplace(key.section(u'.', -1), *value.asString());
        }
        return values;
    }

    SimulatedClock clock;
    SimulatedAudioSystem audio;
    AudioDeviceChangedTriggerProvider output{Kind::output, &audio, clock};
    AudioDeviceChangedTriggerProvider input{Kind::input, &audio, clock};
};

TEST_F(AudioDeviceTriggerTest, OutputSwitchesPassThroughNoDeviceSilently) {
    audio.setState(stateWith(kSpeakers, std::nullopt));
    start(output);
    audio.setState(stateWith(kSpeakers, std::nullopt, 0.9));
    EXPECT_TRUE(takeEvents(*output.eventStream()).empty()) << "a volume change";

    audio.setState(stateWith(std::nullopt, std::nullopt));
    EXPECT_TRUE(takeEvents(*output.eventStream()).empty()) << "the output vanishing";
    EXPECT_EQ(output.lastDevice(), kSpeakers);
    audio.setState(stateWith(kSpeakers, std::nullopt));
    EXPECT_TRUE(takeEvents(*output.eventStream()).empty()) << "the same one returning";
    audio.setState(stateWith(std::nullopt, std::nullopt));
    audio.setState(stateWith(kHeadset, std::nullopt));
    const auto events = takeEvents(*output.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(payloadOf(events[0]),
              (std::map<QString, QString>{{QStringLiteral("deviceName"), QStringLiteral("Headset")},
                                          {QStringLiteral("deviceID"), QStringLiteral("74")},
                                          {QStringLiteral("previousDeviceName"), QStringLiteral("Speakers")},
                                          {QStringLiteral("previousDeviceID"), QStringLiteral("73")}}));
    EXPECT_EQ(events[0].payload.values.begin()->first.section(u'.', 0, -2),
              TriggerKeys::systemAudioOutputDeviceChanged);
    const RuleLoggerDetails& details = events[0].diagnosticDetails;
    EXPECT_EQ(details.at(QStringLiteral("deviceID")), RuleLoggerLoggedValue::integer(74));
    EXPECT_EQ(details.at(QStringLiteral("previousDeviceID")), RuleLoggerLoggedValue::integer(73));
    EXPECT_EQ(details.at(QStringLiteral("deviceScope")),
              RuleLoggerLoggedValue::string(QStringLiteral("defaultOutputDevice")));
    EXPECT_EQ(details.at(QStringLiteral("eventSource")),
              RuleLoggerLoggedValue::string(QStringLiteral("audioSystemMonitor")));
}

TEST_F(AudioDeviceTriggerTest, TheFirstOutputDeviceIsAdoptedSilently) {
    audio.setState(stateWith(std::nullopt, std::nullopt));
    start(output);
    audio.setState(stateWith(kSpeakers, std::nullopt));
    EXPECT_TRUE(takeEvents(*output.eventStream()).empty());
    EXPECT_EQ(output.lastDevice(), kSpeakers);
}

TEST_F(AudioDeviceTriggerTest, InputVanishingAndAppearingAreBothReported) {
    audio.setState(stateWith(std::nullopt, kHeadset));
    start(input);
    audio.setState(stateWith(std::nullopt, std::nullopt));
    auto events = takeEvents(*input.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(payloadOf(events[0]),
              (std::map<QString, QString>{{QStringLiteral("previousDeviceName"), QStringLiteral("Headset")},
                                          {QStringLiteral("previousDeviceID"), QStringLiteral("74")}}));
    EXPECT_EQ(events[0].diagnosticDetails.at(QStringLiteral("deviceAvailable")),
              RuleLoggerLoggedValue::boolean(false));
    EXPECT_FALSE(events[0].diagnosticDetails.contains(QStringLiteral("deviceID")));

    audio.setState(stateWith(std::nullopt, kSpeakers));
    events = takeEvents(*input.eventStream());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(payloadOf(events[0]),
              (std::map<QString, QString>{{QStringLiteral("deviceName"), QStringLiteral("Speakers")},
                                          {QStringLiteral("deviceID"), QStringLiteral("73")}}));
    EXPECT_EQ(events[0].diagnosticDetails.at(QStringLiteral("previousDeviceAvailable")),
              RuleLoggerLoggedValue::boolean(false));
    EXPECT_EQ(events[0].diagnosticDetails.at(QStringLiteral("deviceScope")),
              RuleLoggerLoggedValue::string(QStringLiteral("defaultInputDevice")));
}

TEST_F(AudioDeviceTriggerTest, TheSameIndexUnderAnotherNameIsAChange) {
    audio.setState(stateWith(kSpeakers, std::nullopt));
    start(output);
    AudioDevice renamed = kSpeakers;
    renamed.name = QStringLiteral("Line Out");
    audio.setState(stateWith(renamed, std::nullopt));
    EXPECT_EQ(takeEvents(*output.eventStream()).size(), 1U);
}

TEST_F(AudioDeviceTriggerTest, EveryKeyGetsTheEventAndNoneAfterTheLastKeyGoes) {
    audio.setState(stateWith(kSpeakers, std::nullopt));
    runTask(output.update({keyOf(output.componentKey().rawValue()),
                           keyOf(output.componentKey().rawValue(), QStringLiteral("x=s:1"))}));
    audio.setState(stateWith(kHeadset, std::nullopt));
    EXPECT_EQ(takeEvents(*output.eventStream()).size(), 2U);
    runTask(output.update({}));
    audio.setState(stateWith(kSpeakers, std::nullopt));
    EXPECT_TRUE(takeEvents(*output.eventStream()).empty());
    EXPECT_EQ(output.lastDevice(), kHeadset) << "kept until the next start";
}

TEST(AudioDeviceTrigger, WithoutASoundServiceTheStartFails) {
    SimulatedClock clock;
    AudioDeviceChangedTriggerProvider provider{Kind::input, nullptr, clock};
    try {
        runTask(provider.update({keyOf(provider.componentKey().rawValue())}));
        ADD_FAILURE() << "no failure";
    } catch (const RuleCodedError& failure) {
        EXPECT_EQ(failure.code(), u"audio_input_observer_registration_failed");
    }
    EXPECT_TRUE(provider.activeSubscriptions().isEmpty());
}

} // namespace
} // namespace mivo::test
