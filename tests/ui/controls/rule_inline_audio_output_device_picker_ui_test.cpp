#include "../../widgets/widget_screenshots.h"
#include "model/configurations/rule_audio_output_device_selection.h"
#include "ui/controls/rule_inline_audio_output_device_picker.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/environment/ui_environment.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

class AudioOutputPicker : public ::testing::Test {
protected:
    AudioOutputPicker() { UiEnvironment::set(root, UiEnvironment::defaults(&root)); }

    RuleInlineAudioOutputDevicePicker* makePicker() {
        return new RuleInlineAudioOutputDevicePicker(
            "Output Device",
            {[this] { return value; },
             [this](RuleComponentValue v) {
                 value = v, ++writes;
             }},
            [this] { return devices; }, &root);
    }

    QWidget root;
    RuleComponentValue value;
    int writes = 0;
    QList<AudioDevice> devices{
        {"sink.a", "Speakers", 1}, {"sink.b", "Speakers", 2}, {"sink.c", "USB Headset", 3}};
};

TEST_F(AudioOutputPicker, BeforeTheFirstReadingTheMenuSaysNoDevices) {
    auto* picker = makePicker();
    const auto items = picker->menuItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "No Audio Output Devices Available");
    EXPECT_FALSE(items[0].isEnabled);
    EXPECT_EQ(picker->displayText(), "Output Device");
}

TEST_F(AudioOutputPicker, DevicesOfOneNameAppearByUidAndTheCheckMarkFollowsTheUid) {
    auto* picker = makePicker();
    root.show();
    runQueuedCalls();
    auto items = picker->menuItems();
    ASSERT_EQ(items.size(), 3);
    items[1].action();
    EXPECT_EQ(audioOutputDeviceSelection(value)->uid, "sink.b");
    items[1].action(); // the checked device is written again
    EXPECT_EQ(writes, 2);
    runQueuedCalls();
    items = picker->menuItems();
    EXPECT_EQ(items[0].systemImage, std::nullopt);
    EXPECT_EQ(items[1].systemImage, "checkmark");
    EXPECT_EQ(picker->displayText(), "Speakers");
    saveWidgetScreenshot(*picker, "audio_output_picker_light");
}

TEST_F(AudioOutputPicker, StoredValuesTable) {
    struct Case {
        const char* name;
        RuleComponentValue stored;
        QString shown;
        bool active;
    };
    const std::vector<Case> cases{
        {"missing name", RuleComponentValue::dictionary({{"uid", RuleComponentValue::string("sink.x")}}),
         "Audio Output Device", true},
        {"absent device keeps its name", audioOutputDeviceSelectionValue("sink.gone", "Old Dock"), "Old Dock",
         true},
        {"plain string", RuleComponentValue::string("sink.a"), "Output Device", false},
        {"blank uid", audioOutputDeviceSelectionValue("  ", "Speakers"), "Output Device", false},
    };
    auto* picker = makePicker();
    const AppPalette palette = appPaletteOf(&root);
    for (const Case& c : cases) {
        value = c.stored;
        picker->refresh();
        EXPECT_EQ(picker->displayText(), c.shown) << c.name;
        EXPECT_EQ(picker->titleLabel()->color(),
                  c.active ? palette.activeForeground : palette.inlineControl.inactiveForeground)
            << c.name;
    }
}

TEST(RuleAudioOutputDevices, SortedByNameThenUidWithoutNamelessDevices) {
    struct FakeAudio final : AudioSystem {
        std::optional<AudioState> state() const override {
            AudioState state;
            state.outputDevices = {
                {"b", "Speakers", 1}, {"z", "", 2}, {"a", "Speakers", 3}, {"c", "Dock", 4}};
            return state;
        }
        QCoro::Task<QList<AudioVolumeRead>> readOutputVolumes(QList<quint32>) override { co_return {}; }
        QCoro::Task<QList<AudioMuteRead>> readOutputMutes(QList<quint32>) override { co_return {}; }
        QCoro::Task<AudioElementWrite> writeOutputVolume(quint32, double) override { co_return {}; }
        QCoro::Task<AudioElementWrite> writeOutputMute(quint32, bool) override { co_return {}; }
        QCoro::Task<int> setDefaultOutput(QString) override { co_return statusNoEntity; }
    } audio;
    QStringList uids;
    for (const AudioDevice& device : ruleAudioOutputDevices(audio)) {
        uids.append(device.uid);
    }
    EXPECT_EQ(uids, QStringList({"c", "a", "b"}));
}

} // namespace
} // namespace mivo::test
