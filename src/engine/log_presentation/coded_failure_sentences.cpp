#include "engine/log_presentation/coded_failure_sentences.h"

#include "engine/log_presentation/execution_log_texts.h"
#include "shared/localization.h"

namespace mivo {

namespace {

struct Sentence {
    /// The code, and the last part of the sentence's key ("_" as "-").
    const char* code;
    const char* english;
};

constexpr Sentence kSentences[] = {
    {"simulate_keyboard_input_event_source_unavailable",
     "Mivo could not send keyboard input to the display, so nothing was typed."},
    {"simulate_keyboard_input_event_creation_failed",
     "The display refused the keyboard input, so it was not typed in full."},
    {"window_switcher_input_unavailable",
     "The window switcher could not take the keyboard, so no window was switched."},
    {"window_switcher_no_available_windows", "No window was available to switch to."},
    {"action_permission_unavailable", "Mivo does not have a system permission this action needs."},
    {"chrome_open_new_tab_failed", "Google Chrome did not open the new tab."},
    {"chrome_open_new_tab_url_resolution_failed",
     "The new tab’s URL could not be composed from its configured values."},
    {"chrome_navigate_current_tab_failed", "Google Chrome did not open the URL in the current tab."},
    {"chrome_navigate_current_tab_url_resolution_failed",
     "The URL could not be composed from its configured values."},
    {"chrome_get_current_tab_failed", "Google Chrome did not report its current tab."},
    {"chrome_reload_current_tab_failed", "Google Chrome did not reload the current tab."},
    {"chrome_close_current_tab_failed", "Google Chrome did not close the current tab."},
    {"chrome_select_next_tab_failed", "Google Chrome did not switch to the next tab."},
    {"chrome_select_previous_tab_failed", "Google Chrome did not switch to the previous tab."},
    {"chrome_get_current_window_failed", "Google Chrome did not report its current window."},
    {"chrome_close_current_window_failed", "Google Chrome did not close its current window."},
    {"chrome_open_new_window_failed", "Google Chrome did not open the new window."},
    {"chrome_open_new_window_url_resolution_failed",
     "The new window’s URL could not be composed from its configured values."},
    {"chrome_select_window_failed", "Google Chrome did not switch to the other window."},
    {"chrome_window_tab_manager_snapshot_failed", "Google Chrome’s windows and tabs could not be read."},
    {"chrome_window_tab_manager_selection_failed", "Google Chrome did not show the chosen window or tab."},
};

QString keyOf(const QString& name) {
    QString key = name;
    key.replace(u'_', u'-');
    return QStringLiteral("execution-logs.failure.") + key;
}

QString sentence(const QString& name, const char* english) {
    return localizedAppString(keyOf(name), QString::fromUtf8(english), AppStringTable::ExecutionLogs);
}

/// Whether the posting of a keyboard action found keys held past its wait: its API log has a
/// "keys_held" line.
bool foundKeysHeld(const RuleLoggerDetails& details) {
    const auto log = details.find(QStringLiteral("apiLog"));
    if (log == details.end() || !log->second.asString()) {
        return false;
    }
    for (const QStringView line : QStringView(*log->second.asString()).split(u'\n')) {
        if (line.endsWith(QLatin1StringView(": keys_held"))) {
            return true;
        }
    }
    return false;
}

/// The browser that answered a Chrome action's request, as its API result names it ("Chromium"
/// where Chromium serves Chrome's actions); empty when the request went unanswered.
QString answeringBrowser(const RuleLoggerDetails& details) {
    const auto returned = details.find(QStringLiteral("apiReturned"));
    if (returned == details.end() || !returned->second.asObject()) {
        return {};
    }
    const auto browser = returned->second.asObject()->find(QStringLiteral("browser"));
    if (browser == returned->second.asObject()->end() || !browser->second.asString()) {
        return {};
    }
    return *browser->second.asString();
}

/// A Chrome action's sentence names the browser that served it.
QString namingBrowser(QString text, const RuleLoggerDetails& details) {
    if (const QString browser = answeringBrowser(details); !browser.isEmpty()) {
        text.replace(QStringLiteral("Google Chrome"), browser);
    }
    return text;
}

} // namespace

std::optional<QString> codedFailureSentence(const QString& stableCode, const RuleLoggerDetails& details) {
    if (stableCode == u"simulate_keyboard_input_event_source_unavailable" && foundKeysHeld(details)) {
        return sentence(QStringLiteral("simulate_keyboard_input_keys_held"),
                        "The shortcut’s keys were still held after 2 seconds, so nothing was typed.");
    }
    for (const Sentence& each : kSentences) {
        if (stableCode == QLatin1StringView(each.code)) {
            return namingBrowser(sentence(stableCode, each.english), details);
        }
    }
    // Chrome actions name their failures after their operation, some of them made at run time.
    if (stableCode.startsWith(u"chrome_") && stableCode.endsWith(u"_failed")) {
        return namingBrowser(
            sentence(QStringLiteral("chrome_request_failed"), "Google Chrome did not complete the request."),
            details);
    }
    return std::nullopt;
}

QString shownFailureMessage(const std::optional<QString>& stableCode, const QString& message,
                            const RuleLoggerDetails& details) {
    if (!stableCode || collapsedWhitespaceText(message).value_or(QString()) != *stableCode) {
        return message;
    }
    return codedFailureSentence(*stableCode, details).value_or(message);
}

} // namespace mivo
