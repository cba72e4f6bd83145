#include "engine/log_presentation/coded_failure_sentences.h"
#include "model/qt_printers.h"
#include "platform/sim/memory_settings.h"
#include "shared/localization.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

RuleLoggerDetails details(const char* json) {
    return ruleLoggerDetailsFromJson(QJsonDocument::fromJson(json).object());
}

TEST(CodedFailureSentencesTest, AMessageThatIsItsCodeIsShownAsASentence) {
    const struct {
        const char* name;
        std::optional<QString> code;
        QString message;
        RuleLoggerDetails details;
        QString shown;
    } cases[] = {
        {"keys still held after the wait", u"simulate_keyboard_input_event_source_unavailable"_qs,
         u"simulate_keyboard_input_event_source_unavailable"_qs,
         details(R"({"apiLog": "XTestFakeKeyEvent: keys_held"})"),
         u"The shortcut’s keys were still held after 2 seconds, so nothing was typed."_qs},
        {"no synthetic input at all", u"simulate_keyboard_input_event_source_unavailable"_qs,
         u"simulate_keyboard_input_event_source_unavailable"_qs,
         details(R"({"apiReturned": "XTest_unavailable"})"),
         u"Mivo could not send keyboard input to the display, so nothing was typed."_qs},
        {"the switcher without the keyboard",
         u"window_switcher_input_unavailable"_qs,
         u"window_switcher_input_unavailable"_qs,
         {},
         u"The window switcher could not take the keyboard, so no window was switched."_qs},
        {"a missing permission",
         u"action_permission_unavailable"_qs,
         u"action_permission_unavailable"_qs,
         {},
         u"Mivo does not have a system permission this action needs."_qs},
        {"a Chrome request of its own",
         u"chrome_open_new_tab_failed"_qs,
         u"chrome_open_new_tab_failed"_qs,
         {},
         u"Google Chrome did not open the new tab."_qs},
        {"a Chrome code made at run time",
         u"chrome_select_next_tab_failed"_qs,
         u"chrome_select_next_tab_failed"_qs,
         {},
         u"Google Chrome did not switch to the next tab."_qs},
        {"a Chrome request Chromium answered", u"chrome_open_new_tab_failed"_qs,
         u"chrome_open_new_tab_failed"_qs,
         details(R"({"apiReturned": {"returned": "success", "browser": "Chromium"}})"),
         u"Chromium did not open the new tab."_qs},
        {"another Chrome failure Chromium answered", u"chrome_bring_to_front_failed"_qs,
         u"chrome_bring_to_front_failed"_qs,
         details(R"({"apiReturned": {"returned": "error", "browser": "Chromium"}})"),
         u"Chromium did not complete the request."_qs},
        {"a Chrome request nobody answered", u"chrome_get_current_tab_failed"_qs,
         u"chrome_get_current_tab_failed"_qs, details(R"({"apiReturned": "not_called"})"),
         u"Google Chrome did not report its current tab."_qs},
        {"any other Chrome failure",
         u"chrome_bring_to_front_failed"_qs,
         u"chrome_bring_to_front_failed"_qs,
         {},
         u"Google Chrome did not complete the request."_qs},
        {"white space around the code",
         u"window_switcher_input_unavailable"_qs,
         u" window_switcher_input_unavailable\n"_qs,
         {},
         u"The window switcher could not take the keyboard, so no window was switched."_qs},
        {"a sentence of the error's own stays",
         u"chrome_javascript_failed"_qs,
         u"The JavaScript failed with TypeError."_qs,
         {},
         u"The JavaScript failed with TypeError."_qs},
        {"a code without a sentence stays",
         u"process_timeout"_qs,
         u"process_timeout"_qs,
         {},
         u"process_timeout"_qs},
        {"another code's text stays",
         u"action_unavailable"_qs,
         u"chrome_open_new_tab_failed"_qs,
         {},
         u"chrome_open_new_tab_failed"_qs},
        {"no code", std::nullopt, u"chrome_open_new_tab_failed"_qs, {}, u"chrome_open_new_tab_failed"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownFailureMessage(c.code, c.message, c.details), c.shown);
    }
}

TEST(CodedFailureSentencesTest, SentencesFollowTheLanguage) {
    MemorySettings settings;
    installLocalizationSettings(&settings);
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("zh-Hans"));
    const std::optional<QString> held = codedFailureSentence(
        u"simulate_keyboard_input_event_source_unavailable"_qs, details(R"({"apiLog": "post: keys_held"})"));
    const std::optional<QString> chrome = codedFailureSentence(u"chrome_open_new_window_failed"_qs, {});
    installLocalizationSettings(nullptr);
    ASSERT_TRUE(held && chrome);
    EXPECT_EQ(*held, u"快捷键的按键在 2 秒后仍被按住，因此没有输入任何内容。"_qs);
    EXPECT_EQ(*chrome, u"Google Chrome 没有打开新窗口。"_qs);
}

} // namespace
