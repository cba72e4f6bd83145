#include "model/catalog/trigger_output_variables.h"

#include "model/catalog/trigger_keys.h"
#include "model/catalog/trigger_output_lists.h"
#include "model/catalog/variable_definition_builders.h"

namespace mivo {

using namespace Qt::StringLiterals;
using detail::definedVariable;

namespace {

// The application and window lists share their entries: an entry with a given short key is
// the same in every list that holds it.
RuleVariableDefinition windowEntry(const QString& key) {
    const RuleValueSchema& text = RuleValueSchema::text();
    const RuleValueSchema& points = RuleValueSchema::points();
    const struct {
        const char16_t* key;
        const char16_t* title;
        const char16_t* subject;
        const RuleValueSchema& schema;
        bool isRequired = true;
    } entries[] = {
        {u"application", u"Application", u"The application", RuleValueSchema::application()},
        {u"appName", u"App Name", u"The application", text},
        {u"bundleID", u"Bundle ID", u"The application's Bundle ID", text},
        {u"processID", u"Process ID", u"The application's process ID", RuleValueSchema::processIdentifier()},
        {u"previousApplication", u"Previous Application", u"The previous application",
         RuleValueSchema::application()},
        {u"previousAppName", u"Previous App Name", u"The previous application", text},
        {u"window", u"Window", u"The window", RuleValueSchema::window(), false},
        {u"windowTitle", u"Window Title", u"The window title", text},
        {u"previousWindowTitle", u"Previous Window Title", u"The previous window title", text},
        {u"windowX", u"Window X", u"The window's horizontal position", points},
        {u"previousWindowX", u"Previous Window X", u"The window's horizontal position", points},
        {u"windowY", u"Window Y", u"The window's vertical position", points},
        {u"previousWindowY", u"Previous Window Y", u"The window's vertical position", points},
        {u"windowWidth", u"Window Width", u"The window's width", points},
        {u"previousWindowWidth", u"Previous Window Width", u"The window's width", points},
        {u"windowHeight", u"Window Height", u"The window's height", points},
        {u"previousWindowHeight", u"Previous Window Height", u"The window's height", points},
        {u"windowID", u"Window ID", u"The window", text},
        {u"eventKind", u"Event Kind", u"The window event", text},
        {u"windowCount", u"Window Count", u"The application's window count", RuleValueSchema::count()},
    };
    for (const auto& entry : entries) {
        if (key == QStringView(entry.key)) {
            return definedVariable(key, QString::fromUtf16(entry.title), QString(),
                                   QString::fromUtf16(entry.subject), entry.schema, entry.isRequired);
        }
    }
    Q_UNREACHABLE();
    return {};
}

QList<RuleVariableDefinition> windowEntries(std::initializer_list<const char16_t*> keys) {
    QList<RuleVariableDefinition> list;
    for (const char16_t* key : keys) {
        list.append(windowEntry(QString::fromUtf16(key)));
    }
    return list;
}

const QList<RuleVariableDefinition>& applicationOutputs() {
    static const QList<RuleVariableDefinition> list =
        windowEntries({u"application", u"appName", u"bundleID", u"processID"});
    return list;
}

const QList<RuleVariableDefinition>& frontmostApplicationChangedOutputs() {
    static const QList<RuleVariableDefinition> list =
        windowEntries({u"application", u"appName", u"previousApplication", u"previousAppName"});
    return list;
}

const QList<RuleVariableDefinition>& focusedWindowTitleChangedOutputs() {
    static const QList<RuleVariableDefinition> list =
        applicationOutputs() + windowEntries({u"window", u"windowTitle", u"previousWindowTitle"});
    return list;
}

const QList<RuleVariableDefinition>& focusedWindowChangedOutputs() {
    static const QList<RuleVariableDefinition> list =
        applicationOutputs() +
        windowEntries({u"window", u"windowTitle", u"windowX", u"windowY", u"windowWidth", u"windowHeight"});
    return list;
}

const QList<RuleVariableDefinition>& windowMinimizedOutputs() {
    static const QList<RuleVariableDefinition> list =
        focusedWindowChangedOutputs() + windowEntries({u"windowID", u"eventKind"});
    return list;
}

const QList<RuleVariableDefinition>& windowCreatedOrClosedOutputs() {
    static const QList<RuleVariableDefinition> list =
        windowMinimizedOutputs() + windowEntries({u"windowCount"});
    return list;
}

const QList<RuleVariableDefinition>& focusedWindowMovedOrResizedOutputs() {
    static const QList<RuleVariableDefinition> list =
        applicationOutputs() +
        windowEntries({u"window", u"windowTitle", u"windowX", u"previousWindowX", u"windowY",
                       u"previousWindowY", u"windowWidth", u"previousWindowWidth", u"windowHeight",
                       u"previousWindowHeight"});
    return list;
}

RuleVariableDefinition describedOutput(const QString& key, const QString& title, const QString& description,
                                       const QString& subject, const RuleValueSchema& schema,
                                       const QString& category) {
    return definedVariable(key, title, description, subject, schema, true, category);
}

const QList<RuleVariableDefinition>& userSessionOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"username"_s, u"Username"_s, u"The signed-in account name."_s, u"The user"_s,
                        RuleValueSchema::text(), u"System"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& idleOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"idleDuration"_s, u"Idle Duration"_s,
                        u"The time since the computer was last used."_s, u"The computer's idle duration"_s,
                        RuleValueSchema::seconds(), u"System"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& displayLayoutChangedOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"displayCount"_s, u"Display Count"_s, u"The number of connected displays."_s,
                        u"The number of displays reported by the trigger"_s, RuleValueSchema::count(),
                        u"System"_s),
        describedOutput(u"primaryDisplayID"_s, u"Primary Display ID"_s,
                        u"The identifier of the primary display."_s, u"The primary display"_s,
                        RuleValueSchema::text(), u"System"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& appearanceChangedOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"appearance"_s, u"Appearance"_s, u"The current system appearance."_s,
                        u"The system appearance"_s, RuleValueSchema::appearance(), u"System"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& scheduleDateTimeOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"scheduledDateTime"_s, u"Scheduled Date and Time"_s,
                        u"The date and time selected for the schedule."_s, u"The scheduled date and time"_s,
                        RuleValueSchema::dateTime(), u"Date & Time"_s),
        describedOutput(u"scheduleFrequency"_s, u"Schedule Frequency"_s,
                        u"The frequency of the schedule: Once, Daily, Weekly, Monthly, or Yearly."_s,
                        u"The schedule frequency"_s, RuleValueSchema::text(), u"Date & Time"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& scheduleIntervalOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"executionCount"_s, u"Execution Count"_s,
                        u"The number of times this schedule has run."_s, u"The repeat execution count"_s,
                        RuleValueSchema::count(), u"Date & Time"_s),
    };
    return list;
}

const QList<RuleVariableDefinition>& clipboardChangedOutputs() {
    static const QList<RuleVariableDefinition> list{
        describedOutput(u"contentType"_s, u"Content Type"_s, u"The type of content on the clipboard."_s,
                        u"The clipboard content type"_s, RuleValueSchema::contentKind(), u"System"_s),
        describedOutput(u"text"_s, u"Text"_s, u"The text on the clipboard."_s, u"The clipboard text"_s,
                        RuleValueSchema::text(), u"System"_s),
        describedOutput(u"imagePath"_s, u"Image Path"_s, u"The path of the image on the clipboard."_s,
                        u"The clipboard image path"_s, RuleValueSchema::text(), u"System"_s),
        describedOutput(u"filePaths"_s, u"File Paths"_s, u"The paths of files on the clipboard."_s,
                        u"The clipboard file paths"_s, RuleValueSchema::textList(), u"System"_s),
    };
    return list;
}

} // namespace

QList<RuleVariableDefinition> prefixedOutputVariables(const QList<RuleVariableDefinition>& definitions,
                                                      const QString& componentKey) {
    const QString prefix = componentKey + u'.';
    QList<RuleVariableDefinition> qualified;
    qualified.reserve(definitions.size());
    for (RuleVariableDefinition definition : definitions) {
        if (!definition.key.startsWith(prefix)) {
            definition.key = prefix + definition.key;
        }
        definition.conditionOperandTitle = std::nullopt;
        definition.usage = RuleVariableUsage::reusableValue;
        qualified.append(std::move(definition));
    }
    return qualified;
}

const RuleOutputVariablesByKey& triggerOutputVariablesByKey() {
    static const RuleOutputVariablesByKey map = [] {
        using namespace detail;
        const QList<RuleVariableDefinition> none;
        const std::pair<QLatin1StringView, const QList<RuleVariableDefinition>&> rows[] = {
            {TriggerKeys::appActivate, applicationOutputs()},
            {TriggerKeys::appDeactivate, applicationOutputs()},
            {TriggerKeys::appLaunch, applicationOutputs()},
            {TriggerKeys::appQuit, applicationOutputs()},
            {TriggerKeys::frontmostApplicationChanged, frontmostApplicationChangedOutputs()},
            {TriggerKeys::focusedWindowTitleChanged, focusedWindowTitleChangedOutputs()},
            {TriggerKeys::windowCreated, windowCreatedOrClosedOutputs()},
            {TriggerKeys::windowClosed, windowCreatedOrClosedOutputs()},
            {TriggerKeys::windowMinimized, windowMinimizedOutputs()},
            {TriggerKeys::focusedWindowChanged, focusedWindowChangedOutputs()},
            {TriggerKeys::focusedWindowMovedOrResized, focusedWindowMovedOrResizedOutputs()},
            {TriggerKeys::systemLogin, userSessionOutputs()},
            {TriggerKeys::systemLock, userSessionOutputs()},
            {TriggerKeys::systemUnlock, userSessionOutputs()},
            {TriggerKeys::systemIdle, idleOutputs()},
            {TriggerKeys::systemDisplayLayoutChanged, displayLayoutChangedOutputs()},
            {TriggerKeys::systemAppearanceChanged, appearanceChangedOutputs()},
            {TriggerKeys::systemAudioOutputDeviceChanged, audioOutputDeviceChangedOutputs()},
            {TriggerKeys::systemAudioInputDeviceChanged, audioInputDeviceChangedOutputs()},
            {TriggerKeys::systemNetworkConnected, networkConnectionOutputs()},
            {TriggerKeys::systemNetworkDisconnected, networkConnectionOutputs()},
            {TriggerKeys::systemBluetoothDeviceConnected, bluetoothDeviceOutputs()},
            {TriggerKeys::systemBluetoothDeviceDisconnected, bluetoothDeviceOutputs()},
            {TriggerKeys::systemPowerSourceChanged, powerOutputs()},
            {TriggerKeys::systemChargingStateChanged, powerOutputs()},
            {TriggerKeys::systemBatteryLevelChanged, powerOutputs()},
            {TriggerKeys::systemLowPowerModeChanged, powerOutputs()},
            {TriggerKeys::scheduleDateTime, scheduleDateTimeOutputs()},
            {TriggerKeys::scheduleInterval, scheduleIntervalOutputs()},
            {TriggerKeys::inputClipboardChanged, clipboardChangedOutputs()},
            {TriggerKeys::inputFolderContentsChanged, folderContentsChangedOutputs()},
            {TriggerKeys::inputUsbDeviceConnected, usbDeviceOutputs()},
            {TriggerKeys::inputUsbDeviceDisconnected, usbDeviceOutputs()},
            {TriggerKeys::inputVolumeMounted, volumeMountedOutputs()},
            {TriggerKeys::inputVolumeUnmounted, volumeUnmountedOutputs()},
            {TriggerKeys::scriptAppleScript, none},
            {TriggerKeys::scriptPython, none},
            {TriggerKeys::scriptShell, none},
        };
        RuleOutputVariablesByKey result;
        for (const auto& [key, list] : rows) {
            const QString componentKey = key;
            result.emplace(RuleComponentKey(componentKey), prefixedOutputVariables(list, componentKey));
        }
        return result;
    }();
    return map;
}

const QList<RuleVariableDefinition>& triggerOutputVariables(const RuleComponentKey& key) {
    static const QList<RuleVariableDefinition> none;
    const auto& map = triggerOutputVariablesByKey();
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

} // namespace mivo
