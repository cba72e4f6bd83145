#include "../flow/flow_action_test_support.h"
#include "actions/system/set_volume_action_handler.h"
#include "actions/system/switch_audio_output_device_action_handler.h"
#include "actions/system/toggle_volume_mute_action_handler.h"
#include "model/configurations/rule_audio_output_device_selection.h"
#include "platform/sim/simulated_platform.h"
#include "timed_action_run.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Write = SimulatedAudioSystem::Write;
using Elements = std::array<SimulatedOutputElement, 3>;

QString qs(const char* value) { return QString::fromUtf8(value); }
V text(const char* value) { return V::string(qs(value)); }

SimulatedOutputElement volumeElement(std::optional<double> volume, bool settable = true,
                                     std::optional<bool> muted = std::nullopt) {
    SimulatedOutputElement element;
    element.volume = volume;
    element.volumeSettable = settable;
    element.muted = muted;
    return element;
}

/// The device whose three elements are all as given.
Elements stereo(double volume, std::optional<bool> muted = false) {
    return {volumeElement(volume, true, muted), volumeElement(volume), volumeElement(volume)};
}

class AudioActionsTest : public ::testing::Test {
protected:
    SimulatedPlatform desktop;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(desktop.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        desktop.clock};

    test::TimedActionRun run(const RuleActionHandler& handler, const char* key,
                             RuleComponentValue::Dictionary values = {}, test::CommonValues common = {}) {
        return test::runOnClock(desktop.clock,
                                handler.execute(test::flowContext(catalog, key, std::move(values), common)));
    }
    static const V& verification(const test::TimedActionRun& ended, const char* key) {
        return ended.logged().at(qs("verification")).asObject()->at(qs(key));
    }
    static QStringList apiLog(const test::TimedActionRun& ended) {
        const auto found = ended.logged().find(qs("apiLog"));
        return found == ended.logged().end() ? QStringList() : found->second.asString()->split(u'\n');
    }
};

// One table for the volume action, on the simulated device's elements.
TEST_F(AudioActionsTest, SetVolume) {
    struct Case {
        const char* name;
        RuleComponentValue volume;
        std::function<void(SimulatedAudioSystem&)> setUp;
        test::CommonValues common;
        const char* ending;
        QList<Write> writes;
        const char* status; // nullptr: not judged
    };
    const auto vol = [](quint32 element, double value) {
        return Write{qs("volume"), element, value};
    };
    const auto unmute = [](quint32 element) {
        return Write{qs("mute"), element, 0};
    };
    const auto literal = [](double value) {
        return RuleComponentValue::number(value);
    };
    const auto level = test::sourcedVariable(test::commonReference("common.battery-level"));
    const auto common = [](double value) {
        return std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
            {qs("common.battery-level"), RuleComponentValue::number(value)}});
    };
    const Case cases[] = {
        {"zero", literal(0), {}, {}, "volume_set", {vol(0, 0.0)}, "confirmed"},
        {"full", literal(100), {}, {}, "volume_set", {vol(0, 1.0)}, "confirmed"},
        {"above 100", literal(101), {}, {}, "volume_invalid_value", {}, "not_performed"},
        {"below 0", literal(-1), {}, {}, "volume_invalid_value", {}, "not_performed"},
        {"fraction", literal(50.5), {}, {}, "volume_requires_integer", {}, nullptr},
        {"text", RuleComponentValue::string(qs("50")), {}, {}, "action_missing_parameter", {}, nullptr},
        {"variable above 100 is clamped", level, {}, common(150), "volume_set", {vol(0, 1.0)}, "confirmed"},
        {"variable below 0 is clamped", level, {}, common(-5), "volume_set", {vol(0, 0.0)}, "confirmed"},
        {"channels when the device cannot be written",
         literal(40),
         [](SimulatedAudioSystem& a) {
             a.setOutputElements({volumeElement(0.5, false, false), volumeElement(0.5), volumeElement(0.5)});
         },
         {},
         "volume_set",
         {vol(1, 0.4), vol(2, 0.4)},
         "confirmed"},
        {"nothing writable",
         literal(40),
         [](SimulatedAudioSystem& a) {
             a.setOutputElements({volumeElement(0.5, false, false), volumeElement(std::nullopt), {}});
         },
         {},
         "volume_not_supported",
         {},
         "not_performed"},
        {"refused",
         literal(40),
         [](SimulatedAudioSystem& a) { a.setWriteStatus(3); },
         {},
         "volume_request_failed",
         {vol(0, 0.4)},
         "request_failed"},
        {"30.4 % is 30",
         literal(30),
         [](SimulatedAudioSystem& a) {
             Elements e = stereo(0.5);
             e[0].storesVolume = 0.304;
             a.setOutputElements(e);
         },
         {},
         "volume_set",
         {vol(0, 0.3)},
         "confirmed"},
        {"29.6 % is 30",
         literal(30),
         [](SimulatedAudioSystem& a) {
             Elements e = stereo(0.5);
             e[0].storesVolume = 0.296;
             a.setOutputElements(e);
         },
         {},
         "volume_set",
         {vol(0, 0.3)},
         "confirmed"},
        {"does not take",
         literal(30),
         [](SimulatedAudioSystem& a) {
             Elements e = stereo(0.5);
             e[0].storesVolume = 0.5;
             a.setOutputElements(e);
         },
         {},
         "volume_verification_mismatch",
         {vol(0, 0.3)},
         "mismatch"},
        {"zero leaves the mute on",
         literal(0),
         [](SimulatedAudioSystem& a) { a.setOutputElements(stereo(0.5, true)); },
         {},
         "volume_set",
         {vol(0, 0.0)},
         "confirmed"},
        {"unmutes the device first, then the channel",
         literal(30),
         [](SimulatedAudioSystem& a) {
             Elements e = stereo(0.5, true);
             e[2].muted = true;
             a.setOutputElements(e);
         },
         {},
         "volume_set",
         {vol(0, 0.3), unmute(0), unmute(2)},
         "confirmed"},
        {"mute stays on",
         literal(30),
         [](SimulatedAudioSystem& a) {
             Elements e = stereo(0.5, true);
             e[0].storesMute = true;
             a.setOutputElements(e);
         },
         {},
         "volume_verification_mismatch",
         {vol(0, 0.3), unmute(0)},
         "mute_mismatch"},
        {"no default output",
         literal(30),
         [](SimulatedAudioSystem& a) {
             AudioState state = *a.state();
             state.output.reset();
             a.setState(state);
         },
         {},
         "volume_target_unavailable",
         {},
         "not_performed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        if (c.setUp) {
            c.setUp(fresh.audio);
        }
        const SetVolumeActionHandler handler(SetVolumeActionHandler::performSetVolume(fresh.audio));
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock, handler.execute(test::flowContext(catalog, "action.system.set-volume",
                                                           {{qs("volume"), c.volume}}, c.common)));
        EXPECT_EQ(ended.ending(), qs(c.ending));
        ASSERT_EQ(fresh.audio.writes().size(), c.writes.size());
        for (qsizetype i = 0; i < c.writes.size(); ++i) {
            EXPECT_EQ(fresh.audio.writes()[i].property, c.writes[i].property);
            EXPECT_EQ(fresh.audio.writes()[i].element, c.writes[i].element);
            EXPECT_NEAR(fresh.audio.writes()[i].value, c.writes[i].value, 1e-9);
        }
        if (c.status) {
            EXPECT_EQ(verification(ended, "status"), text(c.status));
        }
        const QString name = qs(c.name);
        if (name == u"variable above 100 is clamped") {
            const auto& request = *ended.logged().at(qs("request")).asObject();
            EXPECT_EQ(request.at(qs("resolvedVolume")), V::integer(150));
            EXPECT_EQ(request.at(qs("appliedVolume")), V::integer(100));
            EXPECT_EQ(request.at(qs("wasClamped")), V::boolean(true));
            EXPECT_EQ(request.at(qs("source")), text("variable"));
        } else if (name == u"zero leaves the mute on") {
            EXPECT_EQ(ended.logged().at(qs("mute")).asObject()->at(qs("requested")), text("unchanged"));
            EXPECT_EQ(fresh.audio.outputElements()[0].muted, std::optional(true));
        } else if (name == u"channels when the device cannot be written") {
            EXPECT_EQ(verification(ended, "observedVolumes"), V::array({V::integer(40), V::integer(40)}));
        } else if (name == u"no default output") {
            EXPECT_EQ(ended.logged().at(qs("target")).asObject()->at(qs("resolved")), V::boolean(false));
            EXPECT_TRUE(apiLog(ended).isEmpty());
        } else if (name == u"30.4 % is 30") {
            EXPECT_EQ(
                apiLog(ended),
                QStringList(
                    {qs("AudioObjectGetPropertyData(kAudioDevicePropertyVolumeScalar,before): 50%"),
                     qs("AudioObjectSetPropertyData(kAudioDevicePropertyVolumeScalar,element=0): noErr"),
                     qs("verification.AudioObjectGetPropertyData(element=0): 30%"),
                     qs("verification.status: confirmed")}));
        }
    }
}

// One table for the mute toggle.
TEST_F(AudioActionsTest, ToggleMute) {
    struct Case {
        const char* name;
        Elements elements;
        const char* ending;
        QList<Write> writes;
        const char* status;
    };
    const auto mute = [](quint32 element, bool on) {
        return Write{qs("mute"), element, on ? 1.0 : 0.0};
    };
    Elements mainNotSettable = stereo(0.5, false);
    mainNotSettable[0].muteSettable = false;
    mainNotSettable[1].muted = false;
    Elements channels = stereo(0.5, std::nullopt);
    channels[1].muted = false;
    channels[2].muted = false;
    Elements channelsMuted = channels;
    channelsMuted[1].muted = true;
    channelsMuted[2].muted = true;
    Elements channelOneFixed = channels;
    channelOneFixed[1].muteSettable = false;
    Elements mixed = channels;
    mixed[2].muted = true;
    const Case cases[] = {
        {"mutes the device alone",
         [] {
             Elements e = stereo(0.5, false);
             e[1].muted = true;
             return e;
         }(),
         "volume_mute_toggled",
         {mute(0, true)},
         "confirmed"},
        {"unmutes", stereo(0.5, true), "volume_mute_toggled", {mute(0, false)}, "confirmed"},
        {"device mute fixed", mainNotSettable, "volume_mute_not_supported", {}, "not_performed"},
        {"both channels", channels, "volume_mute_toggled", {mute(1, true), mute(2, true)}, "confirmed"},
        {"both channels back",
         channelsMuted,
         "volume_mute_toggled",
         {mute(1, false), mute(2, false)},
         "confirmed"},
        {"one channel fixed",
         channelOneFixed,
         "volume_mute_request_failed",
         {mute(2, true)},
         "request_failed"},
        {"no mute anywhere", stereo(0.5, std::nullopt), "volume_mute_state_unavailable", {}, "unavailable"},
        {"channels disagree", mixed, "volume_mute_state_unavailable", {}, "inconsistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPlatform fresh;
        fresh.audio.setOutputElements(c.elements);
        const ToggleVolumeMuteActionHandler handler(
            ToggleVolumeMuteActionHandler::performToggleVolumeMute(fresh.audio));
        const test::TimedActionRun ended = run(handler, "action.system.mute-or-unmute-audio");
        EXPECT_EQ(ended.ending(), qs(c.ending));
        EXPECT_EQ(fresh.audio.writes(), c.writes);
        EXPECT_EQ(verification(ended, "status"), text(c.status));
        if (qs(c.name) == u"no mute anywhere") {
            EXPECT_EQ(apiLog(ended).constLast(),
                      qs("verification.status: unavailable: no readable mute state"));
        }
        if (qs(c.name) == u"unmutes") {
            EXPECT_EQ(ended.logged().at(qs("apiReturned")).asObject()->at(qs("requestedMuted")),
                      V::boolean(false));
        }
    }
}

// One table for the output device switch.
TEST_F(AudioActionsTest, SwitchAudioOutputDevice) {
    const AudioDevice speakers{qs("sim.speakers"), qs("Speakers")};
    const AudioDevice headphones{qs("sim.headphones"), qs("Headphones"), 1};
    struct Case {
        const char* name;
        std::optional<RuleComponentValue> stored;
        std::function<void(SimulatedAudioSystem&)> setUp;
        const char* ending;
        const char* message;
        QStringList set;
        const char* finalDefault;
    };
    const auto choose = [](const char* uid, const char* name) {
        return audioOutputDeviceSelectionValue(qs(uid), qs(name));
    };
    const Case cases[] = {
        {"switched",
         choose(" sim.headphones ", "Headphones"),
         {},
         "audio_output_device_switched",
         nullptr,
         {qs("sim.headphones")},
         "sim.headphones"},
        {"already selected",
         choose("sim.speakers", "Speakers"),
         {},
         "audio_output_device_already_selected",
         nullptr,
         {},
         "sim.speakers"},
        {"not connected",
         choose("sim.usb", "USB Headset"),
         {},
         "audio_output_device_unavailable",
         "USB Headset is not currently available.",
         {},
         "sim.speakers"},
        {"not connected, no name",
         choose("sim.usb", ""),
         {},
         "audio_output_device_unavailable",
         "Audio Output Device is not currently available.",
         {},
         "sim.speakers"},
        {"no uid", choose("  ", "Headphones"), {}, "action_missing_parameter", nullptr, {}, "sim.speakers"},
        {"missing", std::nullopt, {}, "action_missing_parameter", nullptr, {}, "sim.speakers"},
        {"refused",
         choose("sim.headphones", "Headphones"),
         [](SimulatedAudioSystem& a) { a.setWriteStatus(3); },
         "audio_output_device_switch_failed",
         "The system could not switch every audio output to the selected device.",
         {},
         "sim.speakers"},
        {"no default now",
         choose("sim.headphones", "Headphones"),
         [](SimulatedAudioSystem& a) {
             AudioState state = *a.state();
             state.output.reset();
             a.setState(state);
         },
         "audio_output_current_state_unavailable",
         nullptr,
         {},
         nullptr},
    };
    const auto prepare = [&](SimulatedPlatform& platform, const Case& c) {
        AudioState state = *platform.audio.state();
        state.outputDevices = {speakers, headphones};
        platform.audio.setState(state);
        if (c.setUp) {
            c.setUp(platform.audio);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleComponentValue::Dictionary values;
        if (c.stored) {
            values.emplace(qs("audioOutputDevice"), *c.stored);
        }
        std::optional<test::ThrownError> thrown;
        if (c.message) {
            SimulatedPlatform other;
            prepare(other, c);
            const SwitchAudioOutputDeviceActionHandler handler(other.audio, other.clock);
            thrown = test::runTask(test::codedErrorOf(handler.execute(
                test::flowContext(catalog, "action.system.switch-audio-output-device", values))));
        }
        SimulatedPlatform fresh;
        prepare(fresh, c);
        const SwitchAudioOutputDeviceActionHandler handler(fresh.audio, fresh.clock);
        const test::TimedActionRun ended = test::runOnClock(
            fresh.clock,
            handler.execute(test::flowContext(catalog, "action.system.switch-audio-output-device", values)));
        EXPECT_EQ(ended.ending(), qs(c.ending));
        if (c.message) {
            ASSERT_TRUE(thrown);
            EXPECT_EQ(thrown->message, qs(c.message));
        }
        EXPECT_EQ(fresh.audio.defaultOutputsSet().mid(0, c.set.size()), c.set);
        if (c.finalDefault) {
            EXPECT_EQ(fresh.audio.state()->output->device.uid, qs(c.finalDefault));
        }
        if (qs(c.name) == u"switched") {
            EXPECT_EQ(ended.logged().at(qs("verification")), text("matched"));
            EXPECT_EQ(ended.logged().at(qs("defaultOutputStatus")), V::integer(0));
        }
    }
}

} // namespace
} // namespace mivo
