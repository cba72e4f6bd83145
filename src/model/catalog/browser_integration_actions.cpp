#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"

#include <algorithm>
#include <array>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

struct Browser {
    QString name;
    QString bundleIdentifier;
    qint64 pickerGroupOrder;
    RuleSystemPermissionRequirement automation;
};

Browser googleChrome() {
    return {u"Google Chrome"_s, u"com.google.Chrome"_s, 1,
            RuleSystemPermissionRequirement::automationGoogleChrome};
}

Browser safari() {
    return {u"Safari"_s, u"com.apple.Safari"_s, 2, RuleSystemPermissionRequirement::automationSafari};
}

/// One action of both integrations: a key per browser, the same title and sort order, a
/// description per browser.
struct BrowserAction {
    QLatin1StringView chromeKey;
    QLatin1StringView safariKey;
    const char* title;
    qint64 sortOrder;
    const char* chromeDescription;
    const char* safariDescription;
};

// In list order.
constexpr std::array<BrowserAction, 14> kBrowserActions{{
    {ActionKeys::chromeOpenNewWindow, ActionKeys::safariOpenNewWindow, "Open New Window", 9,
     "Open a Normal or Incognito Google Chrome window, optionally with a URL.",
     "Open a new Safari window, optionally with a URL."},
    {ActionKeys::chromeSwitchNextWindow, ActionKeys::safariSwitchNextWindow, "Switch to Next Window", 11,
     "Switch to the next Google Chrome window, wrapping to the first window.",
     "Switch to the next Safari window, wrapping to the first window."},
    {ActionKeys::chromeSwitchPreviousWindow, ActionKeys::safariSwitchPreviousWindow,
     "Switch to Previous Window", 12,
     "Switch to the previous Google Chrome window, wrapping to the last window.",
     "Switch to the previous Safari window, wrapping to the last window."},
    {ActionKeys::chromeShowWindowAndTabManager, ActionKeys::safariShowWindowAndTabManager,
     "Show Window and Tab Manager", 1,
     "Show a searchable manager to create, switch, reload, or close Google Chrome windows and tabs.",
     "Show a searchable manager to create, switch, reload, or close Safari windows and tabs."},
    {ActionKeys::chromeGetCurrentWindow, ActionKeys::safariGetCurrentWindow, "Get Current Window", 10,
     "Get the front Google Chrome window without bringing Chrome forward.",
     "Get the front Safari window without bringing Safari forward."},
    {ActionKeys::chromeCloseCurrentWindow, ActionKeys::safariCloseCurrentWindow, "Close Current Window", 13,
     "Close the current Google Chrome window without activating Chrome.",
     "Close the current Safari window without activating Safari."},
    {ActionKeys::chromeOpenNewTab, ActionKeys::safariOpenNewTab, "Open New Tab", 2,
     "Open a new Google Chrome tab, optionally with a URL.", "Open a new Safari tab, optionally with a URL."},
    {ActionKeys::chromeCloseCurrentTab, ActionKeys::safariCloseCurrentTab, "Close Current Tab", 5,
     "Close the active tab in the current Google Chrome window.",
     "Close the active tab in the current Safari window."},
    {ActionKeys::chromeReloadCurrentTab, ActionKeys::safariReloadCurrentTab, "Reload Current Tab", 4,
     "Reload the active tab in the current Google Chrome window.",
     "Reload the active tab in the current Safari window."},
    {ActionKeys::chromeNavigateCurrentTab, ActionKeys::safariNavigateCurrentTab, "Navigate Current Tab", 3,
     "Open a URL in the active Google Chrome tab.", "Open a URL in the active Safari tab."},
    {ActionKeys::chromeSelectNextTab, ActionKeys::safariSelectNextTab, "Select Next Tab", 7,
     "Select the tab to the right in the current Google Chrome window, with wraparound.",
     "Select the tab to the right in the current Safari window, with wraparound."},
    {ActionKeys::chromeSelectPreviousTab, ActionKeys::safariSelectPreviousTab, "Select Previous Tab", 8,
     "Select the tab to the left in the current Google Chrome window, with wraparound.",
     "Select the tab to the left in the current Safari window, with wraparound."},
    {ActionKeys::chromeGetCurrentTab, ActionKeys::safariGetCurrentTab, "Get Current Tab", 6,
     "Get the title and URL of the active Google Chrome tab without changing the selection.",
     "Get the title and URL of the active Safari tab without changing the selection."},
    {ActionKeys::chromeRunJavaScript, ActionKeys::safariRunJavaScript, "Run JavaScript in Tab", 14,
     "Run JavaScript in the active Google Chrome tab and make its result available to later steps.",
     "Run JavaScript in the active Safari tab and make its result available to later steps."},
}};

/// The actions that publish the browser window they act on; reading a window's frame needs
/// accessibility besides the browser's automation.
bool publishesWindow(QLatin1StringView key) {
    static constexpr std::array keys{
        ActionKeys::chromeOpenNewWindow,        ActionKeys::chromeSwitchNextWindow,
        ActionKeys::chromeSwitchPreviousWindow, ActionKeys::chromeGetCurrentWindow,
        ActionKeys::safariOpenNewWindow,        ActionKeys::safariSwitchNextWindow,
        ActionKeys::safariSwitchPreviousWindow, ActionKeys::safariGetCurrentWindow,
    };
    return std::find(keys.begin(), keys.end(), key) != keys.end();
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

SummaryAndParameters browserSummaryAndParameters(QLatin1StringView key, const Browser& browser,
                                                 const QString& description) {
    const QString& name = browser.name;
    if (key == ActionKeys::chromeOpenNewWindow) {
        return {u"Open a new "_s + name + u" window in {windowMode} mode {url}"_s,
                {chromeWindowModeParameter(), browserURLParameter(false)}};
    }
    if (key == ActionKeys::chromeShowWindowAndTabManager ||
        key == ActionKeys::safariShowWindowAndTabManager) {
        return {u"Show the "_s + name + u" window and tab manager"_s, {}};
    }
    if (key == ActionKeys::chromeOpenNewTab || key == ActionKeys::safariOpenNewTab) {
        return {u"Open a new "_s + name + u" tab {url}"_s, {browserURLParameter(false)}};
    }
    if (key == ActionKeys::safariOpenNewWindow) {
        return {u"Open a new "_s + name + u" window {url}"_s, {browserURLParameter(false)}};
    }
    if (key == ActionKeys::chromeNavigateCurrentTab || key == ActionKeys::safariNavigateCurrentTab) {
        return {u"Navigate the active "_s + name + u" tab to {url}"_s, {browserURLParameter(true)}};
    }
    if (key == ActionKeys::chromeRunJavaScript || key == ActionKeys::safariRunJavaScript) {
        return {u"Run JavaScript in the current "_s + name +
                    u" tab using {script} with a timeout of {timeout} seconds"_s,
                {browserJavaScriptParameter(), browserJavaScriptTimeoutParameter(60, 1, 120)}};
    }
    return {description, {}};
}

void appendBrowser(QList<RuleComponentDefinition>& definitions, const Browser& browser) {
    const bool isChrome = browser.automation == RuleSystemPermissionRequirement::automationGoogleChrome;
    for (const BrowserAction& action : kBrowserActions) {
        const QLatin1StringView key = isChrome ? action.chromeKey : action.safariKey;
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
