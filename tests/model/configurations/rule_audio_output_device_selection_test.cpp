#include "model/configurations/rule_audio_output_device_selection.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

TEST(RuleAudioOutputDeviceSelectionTest, ReadsWritesAndMatches) {
    struct Case {
        const char* stored;
        std::optional<RuleAudioOutputDeviceSelection> selection;
    };
    const Case cases[] = {
        {"null", std::nullopt},
        {R"("alsa_output.usb")", std::nullopt},
        {R"({"uid": "   "})", std::nullopt},
        {R"({"uid": 5, "name": "Speakers"})", std::nullopt},
        {R"({"name": "Speakers"})", std::nullopt},
        {R"({"uid": " alsa_output.usb \n"})", RuleAudioOutputDeviceSelection{"alsa_output.usb", ""}},
        {R"({"uid": "alsa_output.usb", "name": 3})", RuleAudioOutputDeviceSelection{"alsa_output.usb", ""}},
        {R"({"uid": "a", "name": " USB Headset ", "extra": 1})",
         RuleAudioOutputDeviceSelection{"a", "USB Headset"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audioOutputDeviceSelection(value(c.stored)), c.selection) << c.stored;
    }
    // Written unchanged.
    EXPECT_EQ(audioOutputDeviceSelectionValue(QStringLiteral(" a "), QString()),
              value(R"({"uid": " a ", "name": ""})"));

    const RuleAudioOutputDeviceSelection selection{QStringLiteral("alsa_output.usb"),
                                                   QStringLiteral("Headset")};
    EXPECT_TRUE(selection.matches(QStringLiteral("alsa_output.usb")));
    EXPECT_FALSE(selection.matches(QStringLiteral("alsa_output.USB")));
    EXPECT_FALSE(RuleAudioOutputDeviceSelection{}.matches(QString()));
}
