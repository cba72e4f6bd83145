#include "model/catalog/action_definitions.h"

#include <array>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

struct Browser {
    QString name;
    QString keyPrefix;
    QString bundleIdentifier;
    qint64 pickerGroupOrder;
    RuleSystemPermissionRequirement automation;
};

Browser googleChrome() {
    return {u"Google Chrome"_s, u"action.integration.chrome."_s, u"com.google.Chrome"_s, 1,
            RuleSystemPermissionRequirement::automationGoogleChrome};
}

Browser safari() {
    return {u"Safari"_s, u"action.integration.safari."_s, u"com.apple.Safari"_s, 2,
            RuleSystemPermissionRequirement::automationSafari};
}

/// One action of both integrations: the same title and sort order, a description per browser.
struct BrowserAction {
    const char* name;
    const char* title;
    qint64 sortOrder;
    const char* chromeDescription;
    const char* safariDescription;
};

// In list order.
constexpr std::array<BrowserAction, 14> kBrowserActions{{
    {"open-new-window", "Open New Window", 9,
     "Open a Normal or Incognito Google Chrome window, optionally with a URL.",
     "Open a new Safari window, optionally with a URL."},
    {"switch-next-window", "Switch to Next Window", 11,
     "Switch to the next Google Chrome window, wrapping to the first window.",
     "Switch to the next Safari window, wrapping to the first window."},
    {"switch-previous-window", "Switch to Previous Window", 12,
     "Switch to the previous Google Chrome window, wrapping to the last window.",
     "Switch to the previous Safari window, wrapping to the last window."},
    {"show-window-and-tab-manager", "Show Window and Tab Manager", 1,
     "Show a searchable manager to create, switch, reload, or close Google Chrome windows and tabs.",
     "Show a searchable manager to create, switch, reload, or close Safari windows and tabs."},
    {"get-current-window", "Get Current Window", 10,
     "Get the front Google Chrome window without bringing Chrome forward.",
     "Get the front Safari window without bringing Safari forward."},
    {"close-current-window", "Close Current Window", 13,
     "Close the current Google Chrome window without activating Chrome.",
     "Close the current Safari window without activating Safari."},
    {"open-new-tab", "Open New Tab", 2, "Open a new Google Chrome tab, optionally with a URL.",
     "Open a new Safari tab, optionally with a URL."},
    {"close-current-tab", "Close Current Tab", 5, "Close the active tab in the current Google Chrome window.",
     "Close the active tab in the current Safari window."},
    {"reload-current-tab", "Reload Current Tab", 4,
     "Reload the active tab in the current Google Chrome window.",
     "Reload the active tab in the current Safari window."},
    {"navigate-current-tab", "Navigate Current Tab", 3, "Open a URL in the active Google Chrome tab.",
     "Open a URL in the active Safari tab."},
    {"select-next-tab", "Select Next Tab", 7,
     "Select the tab to the right in the current Google Chrome window, with wraparound.",
     "Select the tab to the right in the current Safari window, with wraparound."},
    {"select-previous-tab", "Select Previous Tab", 8,
     "Select the tab to the left in the current Google Chrome window, with wraparound.",
     "Select the tab to the left in the current Safari window, with wraparound."},
    {"get-current-tab", "Get Current Tab", 6,
     "Get the title and URL of the active Google Chrome tab without changing the selection.",
     "Get the title and URL of the active Safari tab without changing the selection."},
    {"run-java-script", "Run JavaScript in Tab", 14,
     "Run JavaScript in the active Google Chrome tab and make its result available to later steps.",
     "Run JavaScript in the active Safari tab and make its result available to later steps."},
}};

/// The actions that publish the browser window they act on; reading a window's frame needs
/// accessibility besides the browser's automation.
bool publishesWindow(const QString& key) {
    static const QStringList keys{
        u"action.integration.chrome.open-new-window"_s,
        u"action.integration.chrome.switch-next-window"_s,
        u"action.integration.chrome.switch-previous-window"_s,
        u"action.integration.chrome.get-current-window"_s,
        u"action.integration.safari.open-new-window"_s,
        u"action.integration.safari.switch-next-window"_s,
        u"action.integration.safari.switch-previous-window"_s,
        u"action.integration.safari.get-current-window"_s,
    };
    return keys.contains(key);
}

RuleParameterDefinition chromeWindowModeParameter() {
    const RuleValueSchema schema(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {{u"normal"_s, u"Normal"_s, std::nullopt, u"normal"_s},
                                          {u"incognito"_s, u"Incognito"_s, std::nullopt, u"incognito"_s}},
                              .operators = QList<RuleValueOperator>{},
                              .display = RuleValueDisplay::compactMenu});
    return withDefaultValue(definedParameter(u"windowMode"_s, u"Window Mode"_s, schema, true),
                            RuleComponentValue::string(u"normal"_s));
}

// The URL and the script start as an empty list rather than one empty fragment: both are
// built up with "Add" in the sentence.
RuleParameterDefinition browserURLParameter(bool isRequired) {
    RuleParameterDefinition parameter = withDefaultValue(
        definedParameter(u"url"_s, u"URL"_s,
                         RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple), isRequired),
        RuleComponentValue::array({}));
    parameter.additionalItemPlaceholder = u"Add to URL"_s;
    if (!isRequired) {
        parameter.minimumItemCount = 0;
        parameter.configuredValuePrefix = u"with"_s;
    }
    return parameter;
}

RuleParameterDefinition browserJavaScriptParameter() {
    return withDefaultValue(
        definedParameter(u"script"_s, u"JavaScript"_s,
                         RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple), true),
        RuleComponentValue::array({}));
}

RuleParameterDefinition browserJavaScriptTimeoutParameter(double defaultSeconds, double minimum,
                                                          double maximum) {
    const RuleValueSchema schema(RuleValueSchema::Init{.valueType = RuleValueType::number,
                                                       .operators = QList<RuleValueOperator>{},
                                                       .display = RuleValueDisplay::compactNumberField,
                                                       .range = RuleValueRange{minimum, maximum, 1},
                                                       .numberInput = RuleValueNumberInput::integer});
    return withDefaultValue(definedParameter(u"timeout"_s, u"Timeout"_s, schema, true),
                            RuleComponentValue::number(defaultSeconds));
}

struct SummaryAndParameters {
    QString summary;
    QList<RuleParameterDefinition> parameters;
};

SummaryAndParameters browserSummaryAndParameters(const QString& key, const Browser& browser,
                                                 const QString& description) {
    const QString& name = browser.name;
    if (key == u"action.integration.chrome.open-new-window") {
        return {u"Open a new "_s + name + u" window in {windowMode} mode {url}"_s,
                {chromeWindowModeParameter(), browserURLParameter(false)}};
    }
    if (key.endsWith(u".show-window-and-tab-manager")) {
        return {u"Show the "_s + name + u" window and tab manager"_s, {}};
    }
    if (key.endsWith(u".open-new-tab") || key == u"action.integration.safari.open-new-window") {
        const QString noun = key.endsWith(u".open-new-tab") ? u"tab"_s : u"window"_s;
        return {u"Open a new "_s + name + u' ' + noun + u" {url}"_s, {browserURLParameter(false)}};
    }
    if (key.endsWith(u".navigate-current-tab")) {
        return {u"Navigate the active "_s + name + u" tab to {url}"_s, {browserURLParameter(true)}};
    }
    if (key.endsWith(u".run-java-script")) {
        return {u"Run JavaScript in the current "_s + name +
                    u" tab using {script} with a timeout of {timeout} seconds"_s,
                {browserJavaScriptParameter(), browserJavaScriptTimeoutParameter(60, 1, 120)}};
    }
    return {description, {}};
}

void appendBrowser(QList<RuleComponentDefinition>& definitions, const Browser& browser) {
    const bool isChrome = browser.automation == RuleSystemPermissionRequirement::automationGoogleChrome;
    for (const BrowserAction& action : kBrowserActions) {
        const QString key = browser.keyPrefix + QString::fromUtf8(action.name);
        const QString description =
            QString::fromUtf8(isChrome ? action.chromeDescription : action.safariDescription);
        SummaryAndParameters summary = browserSummaryAndParameters(key, browser, description);
        QList<RuleSystemPermissionRequirement> permissions{browser.automation};
        if (publishesWindow(key)) {
            permissions.append(RuleSystemPermissionRequirement::accessibility);
        }
        RuleComponentDefinition definition =
            definedAction(RuleCategories::appIntegrations(), action.sortOrder,
                          {key,
                           QString::fromUtf8(action.title),
                           description,
                           summary.summary,
                           {browser.name, u"integration"_s, u"browser"_s}},
                          std::move(summary.parameters), std::move(permissions));
        definition.pickerGroup = browser.name;
        definition.pickerGroupBundleIdentifier = browser.bundleIdentifier;
        definition.pickerGroupSortOrder = browser.pickerGroupOrder;
        definitions.append(std::move(definition));
    }
}

} // namespace

void appendBrowserIntegrationActions(QList<RuleComponentDefinition>& definitions) {
    appendBrowser(definitions, googleChrome());
    appendBrowser(definitions, safari());
}

} // namespace mivo
