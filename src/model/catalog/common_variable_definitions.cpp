#include "model/catalog/common_variable_definitions.h"

#include "model/catalog/variable_definition_builders.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Permission = RuleSystemPermissionRequirement;

struct CommonEntry {
    const char16_t* name; ///< After "common."
    const char16_t* title;
    const char16_t* description;
    const char16_t* subject;
    const RuleValueSchema& schema;
    const char16_t* category;
    bool isRequired = true;
    bool needsAccessibility = false;
};

RuleVariableDefinition commonVariable(const CommonEntry& entry) {
    RuleVariableDefinition definition = detail::definedVariable(
        u"common."_s + QString::fromUtf16(entry.name), QString::fromUtf16(entry.title),
        QString::fromUtf16(entry.description), QString::fromUtf16(entry.subject), entry.schema,
        entry.isRequired, QString::fromUtf16(entry.category));
    if (entry.needsAccessibility) {
        definition.requiredPermissions = {Permission::accessibility};
    }
    return definition;
}

QList<RuleVariableDefinition> buildCommonVariables() {
    const RuleValueSchema& text = RuleValueSchema::text();
    const RuleValueSchema& boolean = RuleValueSchema::boolean();
    const RuleValueSchema& points = RuleValueSchema::points();
    const RuleValueSchema& window = RuleValueSchema::window();
    const RuleValueSchema& percentage = RuleValueSchema::percentage();
    const char16_t* dateAndTime = u"Date & Time";
    const char16_t* applicationAndWindow = u"Application & Window";
    const char16_t* system = u"System";
    const char16_t* network = u"Network";
    const char16_t* audio = u"Audio";
    const bool optional = false;
    const bool accessibility = true;

    const CommonEntry entries[] = {
        {u"clipboard-text", u"Current Clipboard Text", u"The text currently on your clipboard.",
         u"The clipboard text", text, u"Input"},
        {u"current-date-time", u"Current Date and Time", u"The current date and time.",
         u"The current date and time", RuleValueSchema::dateTime(), dateAndTime},
        {u"current-date", u"Current Date", u"The current date.", u"The current date", RuleValueSchema::date(),
         dateAndTime},
        {u"current-time", u"Current Time", u"The current time.", u"The current time", RuleValueSchema::time(),
         dateAndTime},
        {u"current-day-of-the-week", u"Current Day of the Week", u"The current day of the week.",
         u"The current day of the week", RuleValueSchema::weekdaySet(), dateAndTime},
        {u"weekend-or-weekday", u"Weekend or Weekday", u"Whether today falls on a weekend.", u"Today",
         boolean, dateAndTime},
        {u"current-month", u"Current Month", u"The current month.", u"The current month",
         RuleValueSchema::monthSet(), dateAndTime},
        {u"current-year", u"Current Year", u"The current four-digit year.", u"The current year",
         RuleValueSchema::number(), dateAndTime},
        {u"current-week-number", u"Current Week Number", u"The current ISO week number.",
         u"The current week of the year", RuleValueSchema::number(), dateAndTime},
        {u"current-time-zone", u"Current Time Zone", u"The identifier for the computer's current time zone.",
         u"The current time zone", text, dateAndTime},
        {u"frontmost-application", u"Frontmost Application", u"The application you’re currently using.",
         u"The frontmost application", RuleValueSchema::application(), applicationAndWindow},
        {u"running-applications", u"Application Is Running",
         u"Indicates whether a selected application is currently running.", u"",
         RuleValueSchema::runningApplication(), applicationAndWindow},
        {u"frontmost-app-name", u"Frontmost App Name", u"The name of the frontmost application.",
         u"The frontmost application", text, applicationAndWindow},
        {u"frontmost-bundle-id", u"Frontmost App Bundle ID",
         u"The unique identifier of the frontmost application, such as com.apple.Safari.",
         u"The frontmost application's Bundle ID", text, applicationAndWindow},
        {u"focused-window-title", u"Focused Window Title", u"The title of the focused window.",
         u"The focused window title", text, applicationAndWindow, optional, accessibility},
        {u"focused-window", u"Focused Window", u"The window you’re currently working in.",
         u"The focused window", window, applicationAndWindow, optional, accessibility},
        {u"focused-window-x", u"Focused Window Horizontal Position",
         u"The horizontal position of the focused window, measured in points.",
         u"The focused window's horizontal position", points, applicationAndWindow, optional, accessibility},
        {u"focused-window-y", u"Focused Window Vertical Position",
         u"The vertical position of the focused window, measured in points.",
         u"The focused window's vertical position", points, applicationAndWindow, optional, accessibility},
        {u"focused-window-width", u"Focused Window Width",
         u"The width of the focused window, measured in points.", u"The focused window's width", points,
         applicationAndWindow, optional, accessibility},
        {u"focused-window-height", u"Focused Window Height",
         u"The height of the focused window, measured in points.", u"The focused window's height", points,
         applicationAndWindow, optional, accessibility},
        {u"previously-focused-window", u"Previously Focused Window",
         u"The window that was focused immediately before the current one.", u"The previously focused window",
         window, applicationAndWindow, optional, accessibility},
        {u"previously-focused-window-title", u"Previously Focused Window Title",
         u"The title of the previously focused window.", u"The previously focused window title", text,
         applicationAndWindow, optional, accessibility},
        {u"previously-focused-window-x", u"Previously Focused Window Horizontal Position",
         u"The horizontal position of the previously focused window, measured in points.",
         u"The previously focused window's horizontal position", points, applicationAndWindow, optional,
         accessibility},
        {u"previously-focused-window-y", u"Previously Focused Window Vertical Position",
         u"The vertical position of the previously focused window, measured in points.",
         u"The previously focused window's vertical position", points, applicationAndWindow, optional,
         accessibility},
        {u"previously-focused-window-width", u"Previously Focused Window Width",
         u"The width of the previously focused window, measured in points.",
         u"The previously focused window's width", points, applicationAndWindow, optional, accessibility},
        {u"previously-focused-window-height", u"Previously Focused Window Height",
         u"The height of the previously focused window, measured in points.",
         u"The previously focused window's height", points, applicationAndWindow, optional, accessibility},
        {u"battery-level", u"Battery Level",
         u"The computer’s current battery level, from 0% to 100%, when available.", u"The battery level",
         percentage, system, optional},
        {u"power-source", u"Power Source",
         u"The computer’s current power source, such as battery power or a power adapter.",
         u"The current power source", RuleValueSchema::powerSource(), system},
        {u"battery-is-charging", u"Battery Is Charging",
         u"Whether the computer’s battery is currently charging.", u"The battery", boolean, system, optional},
        {u"connected-display-count", u"Connected Display Count",
         u"The number of displays currently connected to the computer.", u"The number of connected displays",
         RuleValueSchema::count(), system},
        {u"low-power-mode", u"Low Power Mode", u"Whether Low Power Mode is currently on.", u"Low Power Mode",
         boolean, system},
        {u"network-is-connected", u"Network Is Connected",
         u"Whether the computer currently has a network connection.", u"The computer", boolean, network},
        {u"wifi-network-name", u"Wi-Fi Network Name",
         u"The name of the Wi-Fi network the computer is currently connected to, when available.",
         u"The current Wi-Fi network", text, network, optional},
        {u"vpn-is-active", u"VPN Is Active", u"Whether a VPN connection is currently active.",
         u"A VPN connection", boolean, network},
        {u"audio-output-device-name", u"Audio Output Device Name",
         u"The name of the computer’s current audio output device.", u"The audio output device", text, audio},
        {u"audio-input-device-name", u"Audio Input Device Name",
         u"The name of the computer’s current audio input device.", u"The audio input device", text, audio},
        {u"output-volume", u"Output Volume", u"The computer’s current audio output volume, from 0% to 100%.",
         u"The audio output volume", percentage, audio},
        {u"input-volume", u"Input Volume", u"The computer’s current audio input volume, from 0% to 100%.",
         u"The audio input volume", percentage, audio},
        {u"trigger-name", u"Trigger Name", u"The name of the Trigger that started this Rule run.",
         u"The triggering event", text, u"Rule"},
    };

    QList<RuleVariableDefinition> definitions;
    definitions.reserve(std::size(entries));
    for (const CommonEntry& entry : entries) {
        definitions.append(commonVariable(entry));
    }
    // The few entries whose texts or usage differ from the shared ones.
    const auto adjust = [&](const QString& name, auto change) {
        for (RuleVariableDefinition& definition : definitions) {
            if (definition.key == u"common."_s + name) {
                change(definition);
            }
        }
    };
    adjust(u"clipboard-text"_s, [](RuleVariableDefinition& d) { d.conditionOperandTitle = u"Text"_s; });
    adjust(u"current-day-of-the-week"_s, [](RuleVariableDefinition& d) {
        d.conditionOperandTitle = u"Days of the Week"_s;
        d.inlineSummary = u"{subject} is {operand}"_s;
    });
    adjust(u"current-month"_s, [](RuleVariableDefinition& d) {
        d.conditionOperandTitle = u"Months"_s;
        d.inlineSummary = u"{subject} is {operand}"_s;
    });
    adjust(u"running-applications"_s, [](RuleVariableDefinition& d) {
        d.inlineSummary = u"{operand} is running"_s;
        d.usage = RuleVariableUsage::conditionOnly;
    });
    return definitions;
}

} // namespace

const QList<RuleVariableDefinition>& commonVariableDefinitions() {
    static const QList<RuleVariableDefinition> definitions = buildCommonVariables();
    return definitions;
}

const QList<RuleVariableDefinition>& waitUntilCommonVariableDefinitions() {
    static const QList<RuleVariableDefinition> definitions = [] {
        QList<RuleVariableDefinition> result;
        for (const RuleVariableDefinition& definition : commonVariableDefinitions()) {
            if (definition.usage == RuleVariableUsage::reusableValue &&
                !definition.schema.operators.isEmpty() && definition.key != u"common.trigger-name"_s) {
                result.append(definition);
            }
        }
        return result;
    }();
    return definitions;
}

const RuleVariableDefinition* commonVariableDefinition(const QString& key) {
    for (const RuleVariableDefinition& definition : commonVariableDefinitions()) {
        if (definition.key == key) {
            return &definition;
        }
    }
    return nullptr;
}

} // namespace mivo
