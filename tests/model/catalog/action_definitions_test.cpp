#include "model/catalog/action_definitions.h"
#include "model/catalog/flow_control_actions.h"
#include "model/catalog/keyboard_mouse_actions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/variable_scripting_actions.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/platform.h"
#include "platform/sim/simulated_browser_bridge.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_input_sources.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_spaces_controller.h"
#include "platform/sim/simulated_workspace.h"
#include "shared/localization.h"
#include "support/task_helpers.h"

#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

using Op = RuleValueOperator;
using Display = RuleValueDisplay;
using Type = RuleValueType;
using Init = RuleValueSchema::Init;
using Permission = RuleSystemPermissionRequirement;

QStringList keysOf(const QList<RuleComponentDefinition>& definitions) {
    QStringList keys;
    for (const RuleComponentDefinition& definition : definitions) {
        keys.append(definition.key.rawValue());
    }
    return keys;
}

// As the catalogue has them in effect now (a followed feature decides at each lookup).
QList<RuleComponentDefinition> actionsOf(const RuleComponentCatalog& catalog) {
    QList<RuleComponentDefinition> actions;
    for (const RuleComponentDefinition& each : catalog.definitions()) {
        if (each.kind == RuleComponentKind::action) {
            actions.append(*catalog.definition(each.key));
        }
    }
    return actions;
}

RuleValueOption option(const QString& key, const QString& title, std::optional<QString> sentenceTitle) {
    return {key, title, std::nullopt, std::move(sentenceTitle)};
}

/// A string menu without comparison operators.
RuleValueSchema menu(Display display, QList<RuleValueOption> options) {
    return RuleValueSchema(Init{.valueType = Type::string,
                                .options = std::move(options),
                                .operators = QList<Op>{},
                                .display = display});
}

/// A whole number of seconds or the like, edited in a compact field, without comparisons.
RuleValueSchema compactWholeNumber(double minimum, std::optional<double> maximum) {
    return RuleValueSchema(Init{.valueType = Type::number,
                                .operators = QList<Op>{},
                                .display = Display::compactNumberField,
                                .range = RuleValueRange{minimum, maximum, 1},
                                .numberInput = RuleValueNumberInput::integer});
}

QList<RuleValueOption> nameConflictOptions(std::optional<QString> useExisting) {
    QList<RuleValueOption> options{
        option(u"stop-with-error"_s, u"Stop this flow with an error"_s, std::nullopt),
        option(u"use-numbered-name"_s, u"Use a Numbered Name"_s, std::nullopt)};
    if (useExisting) {
        options.append(option(u"use-existing"_s, *useExisting, std::nullopt));
    }
    return options;
}

/// The schemas the tables below name, written out from what each parameter is meant to be.
const QHash<QString, RuleValueSchema>& schemas() {
    static const QHash<QString, RuleValueSchema> byName = [] {
        QHash<QString, RuleValueSchema> s;
        s.insert(u"application"_s, RuleValueSchema::application());
        s.insert(u"applicationList"_s, RuleValueSchema::applicationList());
        s.insert(u"urlApplication"_s, RuleValueSchema::urlApplication());
        s.insert(u"boolean"_s, RuleValueSchema::boolean());
        s.insert(u"text"_s, RuleValueSchema::text());
        s.insert(u"screen"_s, RuleValueSchema::screen());
        s.insert(u"folderPath"_s, RuleValueSchema::folderPath());
        s.insert(u"appleScript"_s, RuleValueSchema::appleScript());
        s.insert(u"shellScript"_s, RuleValueSchema::shellScript());
        s.insert(u"shortcut"_s, RuleValueSchema::shortcutsAppShortcut());
        s.insert(u"captureTarget"_s, RuleValueSchema::captureTarget());
        s.insert(u"percentage"_s, RuleValueSchema::percentage());
        s.insert(u"fromOne"_s, RuleValueSchema::positiveCount());
        s.insert(u"colorFormat"_s, RuleValueSchema::colorFormat());
        s.insert(u"appearance"_s, RuleValueSchema::appearance());
        s.insert(u"textTransform"_s, RuleValueSchema::textTransform());
        s.insert(u"language"_s, RuleValueSchema::language());
        s.insert(u"windowTarget"_s, RuleValueSchema::windowTarget());
        s.insert(u"fileResource"_s, RuleValueSchema::fileResource());
        s.insert(u"folderResource"_s, RuleValueSchema::folderResource());
        s.insert(u"fileOrFolderResource"_s, RuleValueSchema::fileOrFolderResource());
        s.insert(u"openApplication"_s, RuleValueSchema::openApplication());
        s.insert(u"imageSource"_s, RuleValueSchema::imageSource());
        s.insert(u"audioOutputDevice"_s, RuleValueSchema::audioOutputDevice());
        s.insert(u"imageResize"_s, RuleValueSchema::imageResize());
        s.insert(u"imageConversion"_s, RuleValueSchema::imageConversion());
        s.insert(u"regionPosition"_s, RuleValueSchema::regionPosition());
        s.insert(u"regionSize"_s, RuleValueSchema::regionSize());
        s.insert(u"pointTarget"_s, RuleValueSchema::pointTarget());
        s.insert(u"keyboardInput"_s, RuleValueSchema::keyboardInputSequence());
        s.insert(u"inputSource"_s, RuleValueSchema::inputSource(nullptr));
        s.insert(u"stringComposition"_s, RuleValueSchema::stringComposition());
        s.insert(u"fragments"_s, RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple));
        s.insert(u"fragment"_s, RuleValueSchema::textOrVariableSource(RuleValueCardinality::single));

        s.insert(u"windowMode"_s,
                 menu(Display::compactMenu, {option(u"normal"_s, u"Normal"_s, u"normal"_s),
                                             option(u"incognito"_s, u"Incognito"_s, u"incognito"_s)}));
        s.insert(u"javaScriptTimeout"_s, compactWholeNumber(1, 120));
        s.insert(u"duration"_s, compactWholeNumber(1, std::nullopt));
        s.insert(u"dayTimeout"_s, compactWholeNumber(1, 86400));
        s.insert(u"timeUnit"_s,
                 menu(Display::compactMenu, {option(u"seconds"_s, u"Seconds"_s, u"seconds"_s),
                                             option(u"minutes"_s, u"Minutes"_s, u"minutes"_s)}));
        s.insert(u"ruleMenu"_s, menu(Display::menu, {}));
        s.insert(u"showContent"_s, RuleValueSchema(Init{.valueType = Type::dictionary,
                                                        .operators = QList{Op::exists},
                                                        .display = Display::showContent}));
        s.insert(
            u"customVariableType"_s,
            RuleValueSchema(Init{.valueType = Type::string,
                                 .options = {option(u"text"_s, u"Text"_s, u"text"_s),
                                             option(u"number"_s, u"Number"_s, u"number"_s),
                                             option(u"boolean"_s, u"Boolean"_s, u"boolean"_s),
                                             option(u"date"_s, u"Date"_s, u"date"_s),
                                             option(u"time"_s, u"Time"_s, u"time"_s),
                                             option(u"application"_s, u"Application"_s, u"application"_s),
                                             option(u"image"_s, u"Image"_s, u"image"_s)},
                                 .operators = QList{Op::equals, Op::notEquals},
                                 .display = Display::compactMenu}));
        s.insert(u"customVariableValue"_s, RuleValueSchema(Init{.valueType = Type::dictionary,
                                                                .operators = QList{Op::exists},
                                                                .display = Display::customVariableValue}));
        s.insert(u"existingFolder"_s,
                 menu(Display::compactMenu, nameConflictOptions(u"Use the Existing Folder"_s)));
        s.insert(u"existingFile"_s,
                 menu(Display::compactMenu, nameConflictOptions(u"Use the Existing File"_s)));
        s.insert(u"nameConflict"_s, menu(Display::compactMenu, nameConflictOptions(std::nullopt)));
        s.insert(u"writingMode"_s,
                 menu(Display::compactMenu,
                      {option(u"overwrite-all-contents"_s, u"Overwrite All File Contents"_s,
                              u"overwriting all file contents"_s),
                       option(u"append-to-end"_s, u"Append to the End"_s, u"appending to the end"_s)}));
        s.insert(u"downloadStatus"_s,
                 menu(Display::compactMenu,
                      {option(u"progress-and-result"_s, u"Show Progress and Result"_s,
                              u"show progress and result"_s),
                       option(u"start-and-result"_s, u"Show Start and Result"_s, u"show start and result"_s),
                       option(u"hidden"_s, u"Hide Download Status"_s, u"hide download status"_s)}));
        s.insert(u"layout"_s,
                 menu(Display::compactMenu, {option(u"vertical"_s, u"Vertical"_s, u"vertical"_s),
                                             option(u"horizontal"_s, u"Horizontal"_s, u"horizontal"_s)}));
        s.insert(u"mouseButton"_s,
                 menu(Display::compactMenu, {option(u"left-button"_s, u"Left"_s, u"left"_s),
                                             option(u"right-button"_s, u"Right"_s, u"right"_s),
                                             option(u"middle-button"_s, u"Middle"_s, u"middle"_s)}));
        s.insert(u"mouseClick"_s,
                 menu(Display::compactMenu, {option(u"single-click"_s, u"Single"_s, u"Single-click"_s),
                                             option(u"double-click"_s, u"Double"_s, u"Double-click"_s),
                                             option(u"triple-click"_s, u"Triple"_s, u"Triple-click"_s)}));
        s.insert(u"modifiers"_s, menu(Display::modifierPicker, {}));
        s.insert(u"direction"_s,
                 menu(Display::compactMenu,
                      {option(u"up"_s, u"Up"_s, u"up"_s), option(u"down"_s, u"Down"_s, u"down"_s),
                       option(u"left"_s, u"Left"_s, u"left"_s), option(u"right"_s, u"Right"_s, u"right"_s)}));
        s.insert(u"distance"_s, RuleValueSchema(Init{.valueType = Type::number,
                                                     .operators = QList<Op>{},
                                                     .display = Display::numberField,
                                                     .unit = RuleValueUnit{u"points"_s, u"Points"_s, u"pt"_s},
                                                     .range = RuleValueRange{1, 100000, 1},
                                                     .numberInput = RuleValueNumberInput::integer}));
        return s;
    }();
    return byName;
}

/// One action as the tables expect it. `parameters` lists "id:schema" in order; a "?" after
/// the id marks a parameter that is not required. `permissions` uses short names.
struct ExpectedAction {
    QString key;
    QString category;
    qint64 sortOrder;
    QString permissions;
    QString parameters;
};

QList<Permission> permissionsFrom(const QString& names) {
    static const QHash<QString, Permission> byName{
        {u"ax"_s, Permission::accessibility},
        {u"notifications"_s, Permission::notifications},
        {u"screen"_s, Permission::screenRecording},
        {u"systemEvents"_s, Permission::automationSystemEvents},
        {u"chrome"_s, Permission::automationGoogleChrome},
        {u"safari"_s, Permission::automationSafari},
        {u"translation"_s, Permission::translationShortcut},
    };
    QList<Permission> permissions;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts)) {
        permissions.append(byName.value(name));
    }
    return permissions;
}

QList<ExpectedAction> browserActions() {
    const struct {
        const char* name;
        qint64 sortOrder;
        bool publishesWindow;
        const char* parameters;
    } names[] = {
        {"open-new-window", 9, true, "url?:fragments"},
        {"switch-next-window", 11, true, ""},
        {"switch-previous-window", 12, true, ""},
        {"show-window-and-tab-manager", 1, false, ""},
        {"get-current-window", 10, true, ""},
        {"close-current-window", 13, false, ""},
        {"open-new-tab", 2, false, "url?:fragments"},
        {"close-current-tab", 5, false, ""},
        {"reload-current-tab", 4, false, ""},
        {"navigate-current-tab", 3, false, "url:fragments"},
        {"select-next-tab", 7, false, ""},
        {"select-previous-tab", 8, false, ""},
        {"get-current-tab", 6, false, ""},
        {"run-java-script", 14, false, "script:fragments timeout:javaScriptTimeout"},
    };
    QList<ExpectedAction> actions;
    for (const QString& browser : {u"chrome"_s, u"safari"_s}) {
        for (const auto& name : names) {
            const QString key = u"action.integration."_s + browser + u'.' + QString::fromUtf8(name.name);
            QString parameters = QString::fromUtf8(name.parameters);
            if (key == u"action.integration.chrome.open-new-window") {
                parameters.prepend(u"windowMode:windowMode "_s);
            }
            actions.append({key, u"App Integrations"_s, name.sortOrder,
                            name.publishesWindow ? browser + u",ax"_s : browser, parameters});
        }
    }
    return actions;
}

/// Every action in list order.
QList<ExpectedAction> expectedActions() {
    QList<ExpectedAction> actions = browserActions();
    const QString conditionParameters =
        u"variableSource:text variableKey:text producerNodeID?:text producerInstanceID?:text operator:text "
        u"operand?:text "_s;
    const QString script = u" inputs?:fragments timeout:dayTimeout stopsFlowWhenUnsuccessful:boolean"_s;
    actions += QList<ExpectedAction>{
        {u"action.control.delay"_s, u"Flow Control"_s, 1, {}, u"duration:duration unit:timeUnit"_s},
        {u"action.control.wait-until"_s,
         u"Flow Control"_s,
         2,
         {},
         conditionParameters + u"timeoutDuration:dayTimeout timeoutUnit:timeUnit"_s},
        {u"action.control.stop-rule"_s, u"Flow Control"_s, 3, {}, u"targetRuleID:ruleMenu"_s},
        {u"action.control.enable-rule"_s, u"Flow Control"_s, 4, {}, u"targetRuleID:ruleMenu"_s},
        {u"action.control.disable-rule"_s, u"Flow Control"_s, 5, {}, u"targetRuleID:ruleMenu"_s},
        {u"action.clipboard.set"_s, u"Clipboard"_s, 1, {}, u"content:fragments"_s},
        {u"action.clipboard.set-image"_s, u"Clipboard"_s, 2, {}, u"image:imageSource"_s},
        {u"action.clipboard.paste"_s, u"Clipboard"_s, 3, u"ax"_s, {}},
        {u"action.text.insert"_s, u"Text"_s, 1, u"ax"_s, u"content:fragments"_s},
        {u"action.text.get-selected"_s, u"Text"_s, 2, u"ax,systemEvents"_s, {}},
        {u"action.feedback.show-text-or-image"_s,
         u"Feedback"_s,
         2,
         {},
         u"content:showContent withStickyWindow?:boolean"_s},
        {u"action.feedback.show-notification"_s, u"Feedback"_s, 1, u"notifications"_s,
         u"title:fragment content:fragments sound:boolean"_s},
        {u"action.feedback.show-confirmation"_s,
         u"Feedback"_s,
         4,
         {},
         u"title:fragment content:fragments stopsRuleWhenCancelled?:boolean"_s},
        {u"action.feedback.ask-for-input"_s,
         u"Feedback"_s,
         3,
         {},
         u"title:fragment content:fragments stopsRuleWhenCancelled?:boolean"_s},
        {u"action.feedback.speak-text"_s, u"Feedback"_s, 5, {}, u"content:fragments"_s},
        {u"action.text.translate"_s, u"Text"_s, 4, u"translation"_s,
         u"content:fragments targetLanguage:language"_s},
        {u"action.text.transform"_s, u"Text"_s, 3, {}, u"source:fragment transform:textTransform"_s},
        {u"action.variable.set-custom"_s,
         u"Variables"_s,
         1,
         {},
         u"name:text type:customVariableType value:customVariableValue"_s},
        {u"action.run-shortcut"_s, u"Scripting"_s, 1, {}, u"shortcut:shortcut timeout:dayTimeout"_s},
        {u"action.edit-shortcut"_s, u"Scripting"_s, 2, {}, u"shortcut:shortcut"_s},
        {u"action.run-apple-script"_s, u"Scripting"_s, 3, {}, u"script:appleScript"_s + script},
        {u"action.run-shell-script"_s, u"Scripting"_s, 4, {}, u"script:shellScript"_s + script},
        {u"action.file.open"_s,
         u"Files"_s,
         1,
         {},
         u"fileOrFolder:fileOrFolderResource openWith:openApplication"_s},
        {u"action.file.reveal"_s, u"Files"_s, 2, {}, u"fileOrFolder:fileOrFolderResource"_s},
        {u"action.folder.create"_s,
         u"Files"_s,
         4,
         {},
         u"parentFolder:folderResource name:stringComposition nameConflict:existingFolder"_s},
        {u"action.file.create"_s,
         u"Files"_s,
         5,
         {},
         u"parentFolder:folderResource name:stringComposition nameConflict:existingFile"_s},
        {u"action.file.write"_s,
         u"Files"_s,
         6,
         {},
         u"file:fileResource content:stringComposition writingMode:writingMode"_s},
        {u"action.file.read-text"_s, u"Files"_s, 3, {}, u"file:fileResource"_s},
        {u"action.file.move"_s,
         u"Files"_s,
         8,
         {},
         u"fileOrFolder:fileOrFolderResource destinationFolder:folderResource nameConflict:nameConflict"_s},
        {u"action.file.rename"_s,
         u"Files"_s,
         9,
         {},
         u"fileOrFolder:fileOrFolderResource newName:stringComposition nameConflict:nameConflict"_s},
        {u"action.file.copy"_s,
         u"Files"_s,
         7,
         {},
         u"file:fileResource destinationFolder:folderResource nameConflict:nameConflict"_s},
        {u"action.file.trash"_s, u"Files"_s, 10, {}, u"fileOrFolder:fileOrFolderResource"_s},
        {u"action.web.open-url"_s, u"Web and Network"_s, 1, {}, u"url:text openWith:urlApplication"_s},
        {u"action.web.download-from-url"_s,
         u"Web and Network"_s,
         2,
         {},
         u"url:text destinationFolder:folderPath downloadStatus:downloadStatus timeout:dayTimeout "
         u"stopsFlowWhenUnsuccessful:boolean"_s},
        {u"action.desktop.toggle-showing-desktop"_s, u"Desktops"_s, 3, u"ax"_s, {}},
        {u"action.desktop.toggle-mission-control"_s, u"Desktops"_s, 2, {}, {}},
        {u"action.desktop.switch-space"_s, u"Desktops"_s, 1, u"ax"_s, u"desktopNumber:fromOne"_s},
        {u"action.desktop.create-space"_s, u"Desktops"_s, 4, u"ax"_s, {}},
        {u"action.desktop.remove-space"_s, u"Desktops"_s, 5, u"ax"_s, u"desktopNumber:fromOne"_s},
        {u"action.system.sleep-computer"_s, u"System Control"_s, 12, {}, {}},
        {u"action.system.set-system-appearance"_s, u"System Control"_s, 4, u"systemEvents"_s,
         u"appearance:appearance"_s},
        {u"action.system.switch-input-method"_s, u"System Control"_s, 7, {}, u"inputSource:inputSource"_s},
        {u"action.system.switch-audio-output-device"_s,
         u"System Control"_s,
         3,
         {},
         u"audioOutputDevice:audioOutputDevice"_s},
        {u"action.system.restart-computer"_s, u"System Control"_s, 13, {}, {}},
        {u"action.system.shut-down-computer"_s, u"System Control"_s, 14, {}, {}},
        {u"action.system.lock-screen"_s, u"System Control"_s, 5, u"ax"_s, {}},
        {u"action.system.start-screen-saver"_s, u"System Control"_s, 6, {}, {}},
        {u"action.system.set-volume"_s, u"System Control"_s, 1, {}, u"volume:percentage"_s},
        {u"action.system.mute-or-unmute-audio"_s, u"System Control"_s, 2, {}, {}},
        {u"action.system.type-text-or-press-keys"_s, u"System Control"_s, 8, u"ax"_s,
         u"inputs:keyboardInput"_s},
        {u"action.system.move-mouse"_s, u"System Control"_s, 9, u"ax"_s, u"position:pointTarget"_s},
        {u"action.system.click-mouse"_s, u"System Control"_s, 10, u"ax"_s,
         u"button:mouseButton click:mouseClick modifiers?:modifiers"_s},
        {u"action.system.scroll-content"_s, u"System Control"_s, 11, u"ax"_s,
         u"direction:direction distance:distance"_s},
        {u"action.application.launch"_s, u"Applications"_s, 2, {}, u"application:application"_s},
        {u"action.application.activate"_s, u"Applications"_s, 1, u"ax"_s, u"application:application"_s},
        {u"action.application.quit"_s, u"Applications"_s, 3, {}, u"application:application"_s},
        {u"action.application.hide"_s, u"Applications"_s, 5, {}, u"application:application"_s},
        {u"action.application.show"_s, u"Applications"_s, 4, {}, u"application:application"_s},
        {u"action.application.toggle-visibility"_s, u"Applications"_s, 6, {}, u"application:application"_s},
        {u"action.window.activate"_s, u"Windows"_s, 2, u"ax"_s, u"window:windowTarget"_s},
        {u"action.window.minimize"_s, u"Windows"_s, 6, u"ax"_s, u"window:windowTarget"_s},
        {u"action.window.set-full-screen"_s, u"Windows"_s, 7, u"ax"_s, u"window:windowTarget"_s},
        {u"action.window.move-to-screen"_s, u"Windows"_s, 5, u"ax"_s, u"window:windowTarget screen:screen"_s},
        {u"action.window.close"_s, u"Windows"_s, 8, u"ax"_s, u"window:windowTarget"_s},
        {u"action.window.show-window-switcher"_s, u"Windows"_s, 1, u"ax"_s,
         u"layout:layout excludedApps?:applicationList"_s},
        {u"action.image.capture-screen-or-window"_s, u"Images and Screen Capture"_s, 1, u"screen"_s,
         u"captureTarget:captureTarget"_s},
        {u"action.image.recognize-text-in-image"_s,
         u"Images and Screen Capture"_s,
         3,
         {},
         u"sourceImage:imageSource"_s},
        {u"action.image.recognize-text-on-screen"_s, u"Images and Screen Capture"_s, 2, u"screen"_s,
         u"captureTarget:captureTarget"_s},
        {u"action.image.get-color-under-pointer"_s, u"Images and Screen Capture"_s, 7, u"screen"_s,
         u"format:colorFormat"_s},
        {u"action.image.resize"_s,
         u"Images and Screen Capture"_s,
         4,
         {},
         u"sourceImage:imageSource resize:imageResize"_s},
        {u"action.image.crop"_s,
         u"Images and Screen Capture"_s,
         5,
         {},
         u"sourceImage:imageSource cropPosition:regionPosition cropSize:regionSize"_s},
        {u"action.image.convert"_s,
         u"Images and Screen Capture"_s,
         6,
         {},
         u"sourceImage:imageSource conversion?:imageConversion"_s},
    };
    return actions;
}

class ActionDefinitionsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    RuleComponentValue::Dictionary newValues(const QString& key) const {
        const std::optional<RuleComponentInstance> instance = catalog.newInstance(RuleComponentKey(key));
        EXPECT_TRUE(instance.has_value()) << key.toStdString();
        return instance ? instance->configuration.values : RuleComponentValue::Dictionary{};
    }
};

} // namespace

TEST_F(ActionDefinitionsTest, TheHundredActionsFollowTheTriggersInListOrder) {
    const QList<ExpectedAction> expected = expectedActions();
    ASSERT_EQ(expected.size(), 100);
    QStringList expectedKeys;
    for (const ExpectedAction& action : expected) {
        expectedKeys.append(action.key);
    }
    EXPECT_EQ(catalog.definitions().size(), 142);
    EXPECT_EQ(catalog.definitionsByKey().size(), 142U);
    const QList<RuleComponentDefinition> listed = catalog.definitions().mid(42);
    EXPECT_EQ(keysOf(listed), expectedKeys);
    EXPECT_EQ(keysOf(actionsOf(catalog)), expectedKeys);
    ASSERT_EQ(listed.size(), 100);
    EXPECT_EQ(listed[28].key.rawValue(), u"action.control.delay"_s);
    EXPECT_EQ(listed[99].key.rawValue(), u"action.image.convert"_s);
    EXPECT_EQ(actionDefinitions(RuleCatalogContext{}).size(), kBuiltInActionCount);
}

TEST_F(ActionDefinitionsTest, EachActionHasItsCategorySortOrderPermissionsAndParameters) {
    for (const ExpectedAction& expected : expectedActions()) {
        SCOPED_TRACE(expected.key.toStdString());
        const RuleComponentDefinition* definition = catalog.definition(RuleComponentKey(expected.key));
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->kind, RuleComponentKind::action);
        EXPECT_EQ(definition->category.rawValue, expected.category);
        EXPECT_EQ(definition->sortOrder, expected.sortOrder);
        EXPECT_EQ(definition->requiredPermissions, permissionsFrom(expected.permissions));

        const QStringList parameters = expected.parameters.split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(definition->parameters.size(), parameters.size());
        for (qsizetype index = 0; index < parameters.size(); ++index) {
            const RuleParameterDefinition& parameter = definition->parameters[index];
            const QStringList idAndSchema = parameters[index].split(u':');
            QString id = idAndSchema.first();
            const bool isRequired = !id.endsWith(u'?');
            id.remove(u'?');
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(parameter.id, id);
            EXPECT_EQ(parameter.isRequired, isRequired);
            ASSERT_TRUE(schemas().contains(idAndSchema.last())) << idAndSchema.last().toStdString();
            EXPECT_EQ(parameter.schema, *schemas().constFind(idAndSchema.last()));
            EXPECT_EQ(parameter.valueType, parameter.schema.valueType);
        }
    }
}

TEST_F(ActionDefinitionsTest, EveryActionKeepsTheDefinitionConventions) {
    // Parameters that differ from a plain one in more than required, schema and default.
    const QHash<QString, QString> unusual{
        {u"url"_s, u"list with an Add control"_s},
        {u"excludedApps"_s, u"optional list"_s},
        {u"inputs"_s, u"optional list of arguments"_s},
        {u"producerNodeID"_s, u"required for trigger and action variables"_s},
        {u"producerInstanceID"_s, u"required for trigger and action variables"_s},
        {u"operand"_s, u"required with a comparing operator"_s},
        {u"value"_s, u"a typed payload"_s},
        {u"audioOutputDevice"_s, u"configured by its uid"_s},
    };
    for (const RuleComponentDefinition& definition : actionsOf(catalog)) {
        SCOPED_TRACE(definition.key.rawValue().toStdString());
        EXPECT_EQ(definition.availability, RuleComponentAvailability::available);
        EXPECT_TRUE(definition.defaultConfiguration.values.empty());
        EXPECT_FALSE(definition.title.isEmpty());
        EXPECT_TRUE(definition.description.endsWith(u'.'));
        EXPECT_FALSE(definition.keywords.isEmpty());
        const bool isIntegration = definition.category == RuleCategories::appIntegrations();
        EXPECT_EQ(definition.pickerGroup.has_value(), isIntegration);
        EXPECT_EQ(definition.pickerGroupBundleIdentifier.has_value(), isIntegration);
        EXPECT_EQ(definition.pickerGroupSortOrder.has_value(), isIntegration);

        // Summaries are phrases without a closing period, except those of the integrations that
        // take nothing, which repeat their description.
        ASSERT_TRUE(definition.inlineSummary.has_value());
        const QString& summary = *definition.inlineSummary;
        if (isIntegration && definition.parameters.isEmpty() &&
            !definition.key.rawValue().endsWith(u"show-window-and-tab-manager")) {
            EXPECT_EQ(summary, definition.description);
        } else {
            EXPECT_FALSE(summary.endsWith(u'.'));
        }
        QStringList ids;
        for (const RuleParameterDefinition& parameter : definition.parameters) {
            ids.append(parameter.id);
            if (definition.key.rawValue() != u"action.control.wait-until") {
                EXPECT_TRUE(summary.contains(u'{' + parameter.id + u'}')) << parameter.id.toStdString();
            }
            if (!unusual.contains(parameter.id)) {
                EXPECT_EQ(parameter.minimumItemCount, 1) << parameter.id.toStdString();
                EXPECT_FALSE(parameter.configuredValuePrefix || parameter.additionalItemPlaceholder ||
                             parameter.requiredValueKey || parameter.requiredValueTypeParameterID)
                    << parameter.id.toStdString();
                EXPECT_TRUE(parameter.requiredWhen.empty() && parameter.requiredValueTypes.empty() &&
                            !parameter.acceptsAnyValueType)
                    << parameter.id.toStdString();
            }
            EXPECT_FALSE(parameter.defaultValueFactory.has_value());
        }
        ids.removeDuplicates();
        EXPECT_EQ(ids.size(), definition.parameters.size()) << "parameter ids repeat";
        for (const QString& placeholder : placeholderNames(summary)) {
            EXPECT_TRUE(ids.contains(placeholder)) << placeholder.toStdString();
        }
        EXPECT_EQ(RuleComponentDefinition::fromJson(definition.toJson()), definition);
    }
}

TEST_F(ActionDefinitionsTest, ListsAndConditionsCarryTheirSpecialFields) {
    const auto parameter = [&](const char* key, const char* id) {
        const RuleComponentDefinition* definition =
            catalog.definition(RuleComponentKey(QString::fromUtf8(key)));
        const RuleParameterDefinition* found =
            definition ? definition->parameter(QString::fromUtf8(id)) : nullptr;
        EXPECT_NE(found, nullptr) << key << " " << id;
        return found ? *found : RuleParameterDefinition{};
    };
    const struct {
        const char* key;
        const char* id;
        qint64 minimumItemCount;
        std::optional<QString> prefix;
        std::optional<QString> placeholder;
    } lists[] = {
        {"action.integration.chrome.open-new-window", "url", 0, u"with"_s, u"Add to URL"_s},
        {"action.integration.safari.open-new-tab", "url", 0, u"with"_s, u"Add to URL"_s},
        {"action.integration.safari.navigate-current-tab", "url", 1, std::nullopt, u"Add to URL"_s},
        {"action.integration.chrome.run-java-script", "script", 1, std::nullopt, std::nullopt},
        {"action.run-apple-script", "inputs", 0, std::nullopt, std::nullopt},
        {"action.run-shell-script", "inputs", 0, std::nullopt, std::nullopt},
        {"action.window.show-window-switcher", "excludedApps", 0, u"excluding"_s, std::nullopt},
        {"action.system.click-mouse", "modifiers", 1, std::nullopt, std::nullopt},
        {"action.feedback.show-confirmation", "stopsRuleWhenCancelled", 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : lists) {
        const RuleParameterDefinition found = parameter(c.key, c.id);
        EXPECT_EQ(found.minimumItemCount, c.minimumItemCount) << c.key << " " << c.id;
        EXPECT_EQ(found.configuredValuePrefix, c.prefix) << c.key << " " << c.id;
        EXPECT_EQ(found.additionalItemPlaceholder, c.placeholder) << c.key << " " << c.id;
    }

    const RuleParameterDefinition value = parameter("action.variable.set-custom", "value");
    EXPECT_TRUE(value.acceptsAnyValueType);
    EXPECT_EQ(value.requiredValueKey, u"payload"_s);
    EXPECT_EQ(value.requiredValueTypeParameterID, u"type"_s);
    EXPECT_EQ(value.requiredValueTypes,
              (std::map<QString, QList<Type>>{{u"text"_s, {Type::array}},
                                              {u"number"_s, {Type::integer, Type::number, Type::dictionary}},
                                              {u"boolean"_s, {Type::boolean, Type::dictionary}},
                                              {u"date"_s, {Type::date}},
                                              {u"time"_s, {Type::time}},
                                              {u"application"_s, {Type::application}},
                                              {u"image"_s, {Type::dictionary}}}));
    const RuleParameterDefinition device =
        parameter("action.system.switch-audio-output-device", "audioOutputDevice");
    EXPECT_EQ(device.requiredValueKey, u"uid"_s);
    EXPECT_FALSE(device.requiredValueTypeParameterID.has_value());

    // The wait-until condition: producers for trigger and action variables, an operand for
    // every operator that compares with one.
    const std::map<QString, QStringList> producerRule{{u"variableSource"_s, {u"trigger"_s, u"action"_s}}};
    EXPECT_EQ(parameter("action.control.wait-until", "producerNodeID").requiredWhen, producerRule);
    EXPECT_EQ(parameter("action.control.wait-until", "producerInstanceID").requiredWhen, producerRule);
    const RuleParameterDefinition operand = parameter("action.control.wait-until", "operand");
    EXPECT_EQ(operand.title, u"Value"_s);
    EXPECT_TRUE(operand.acceptsAnyValueType);
    EXPECT_EQ(operand.requiredWhen,
              (std::map<QString, QStringList>{
                  {u"operator"_s,
                   {u"equals"_s, u"notEquals"_s, u"is"_s, u"is_not"_s, u"contains"_s, u"doesNotContain"_s,
                    u"startsWith"_s, u"endsWith"_s, u"matchesRegex"_s, u"lessThan"_s, u"lessThanOrEqual"_s,
                    u"greaterThan"_s, u"greaterThanOrEqual"_s, u"isRunning"_s, u"isAnyOf"_s}}}));
    EXPECT_EQ(waitUntilParameterDefinitions().mid(0, 6), conditionParameterDefinitions());
    EXPECT_EQ(catalog.definition(RuleComponentKey(u"action.control.wait-until"_s))->parameters,
              waitUntilParameterDefinitions());
}

TEST_F(ActionDefinitionsTest, NewInstancesStartFromTheirDefaults) {
    const char* emptyText = R"([{"source": "custom-text", "text": ""}])";
    const char* selected = R"({"source": "selected"})";
    const char* imageSource =
        R"({"source": "image", "nameFilter": {"source": "any"}, "typeFilter": "any", "selection": "newest"})";
    const char* windowTarget = R"({"source": "specific-app", "scope": "last-used"})";
    const char* emptyScript = R"({"mode": "text-script", "text": "", "filePath": ""})";
    const auto json = [](std::initializer_list<std::pair<const char*, QString>> entries) {
        QStringList members;
        for (const auto& [id, value] : entries) {
            members.append(u"\""_s + QString::fromUtf8(id) + u"\": "_s + value);
        }
        return u"{"_s + members.join(u", "_s) + u"}"_s;
    };
    const auto v = [](const char* text) {
        return QString::fromUtf8(text);
    };
    const struct {
        const char* key;
        QString values;
    } cases[] = {
        {"action.integration.chrome.open-new-window",
         json({{"windowMode", v(R"("normal")")}, {"url", v("[]")}})},
        {"action.integration.safari.open-new-window", json({{"url", v("[]")}})},
        {"action.integration.safari.navigate-current-tab", json({{"url", v("[]")}})},
        {"action.integration.chrome.run-java-script",
         json({{"script", v("[]")}, {"timeout", v(R"({"$number": 60})")}})},
        {"action.integration.chrome.get-current-tab", v("{}")},
        {"action.control.delay", json({{"unit", v(R"("seconds")")}})},
        {"action.control.wait-until",
         json({{"timeoutDuration", v(R"({"$number": 1})")}, {"timeoutUnit", v(R"("minutes")")}})},
        {"action.control.stop-rule", v("{}")},
        {"action.clipboard.set", json({{"content", v(emptyText)}})},
        {"action.clipboard.set-image", json({{"image", v(imageSource)}})},
        {"action.clipboard.paste", v("{}")},
        {"action.text.insert", json({{"content", v(emptyText)}})},
        {"action.feedback.show-text-or-image",
         json({{"content", u"{\"type\": \"text\", \"payload\": "_s + v(emptyText) + u"}"_s},
               {"withStickyWindow", v("false")}})},
        {"action.feedback.show-notification",
         json({{"title", v(emptyText)}, {"content", v(emptyText)}, {"sound", v("false")}})},
        {"action.feedback.show-confirmation",
         json({{"title", v(emptyText)}, {"content", v(emptyText)}, {"stopsRuleWhenCancelled", v("true")}})},
        {"action.feedback.ask-for-input",
         json({{"title", v(emptyText)}, {"content", v(emptyText)}, {"stopsRuleWhenCancelled", v("true")}})},
        {"action.feedback.speak-text", json({{"content", v(emptyText)}})},
        {"action.text.translate", json({{"content", v(emptyText)}, {"targetLanguage", v(R"("en")")}})},
        {"action.text.transform", json({{"source", v(emptyText)}, {"transform", v(R"("trim")")}})},
        {"action.variable.set-custom",
         json({{"name", v(R"("")")}, {"type", v(R"("text")")}, {"value", v("{}")}})},
        {"action.run-shortcut", json({{"timeout", v(R"({"$number": 10})")}})},
        {"action.edit-shortcut", v("{}")},
        {"action.run-apple-script", json({{"script", v(emptyScript)},
                                          {"inputs", v("[]")},
                                          {"timeout", v(R"({"$number": 30})")},
                                          {"stopsFlowWhenUnsuccessful", v("true")}})},
        {"action.run-shell-script", json({{"script", v(emptyScript)},
                                          {"inputs", v("[]")},
                                          {"timeout", v(R"({"$number": 30})")},
                                          {"stopsFlowWhenUnsuccessful", v("true")}})},
        {"action.file.open",
         json({{"fileOrFolder", v(selected)}, {"openWith", v(R"({"source": "default"})")}})},
        {"action.file.reveal", json({{"fileOrFolder", v(selected)}})},
        {"action.folder.create", json({{"parentFolder", v(selected)},
                                       {"name", v(emptyText)},
                                       {"nameConflict", v(R"("use-numbered-name")")}})},
        {"action.file.create", json({{"parentFolder", v(selected)},
                                     {"name", v(emptyText)},
                                     {"nameConflict", v(R"("use-numbered-name")")}})},
        {"action.file.write", json({{"file", v(selected)},
                                    {"content", v(emptyText)},
                                    {"writingMode", v(R"("overwrite-all-contents")")}})},
        {"action.file.read-text", json({{"file", v(selected)}})},
        {"action.file.move", json({{"fileOrFolder", v(selected)},
                                   {"destinationFolder", v(selected)},
                                   {"nameConflict", v(R"("use-numbered-name")")}})},
        {"action.file.rename", json({{"fileOrFolder", v(selected)},
                                     {"newName", v(emptyText)},
                                     {"nameConflict", v(R"("use-numbered-name")")}})},
        {"action.file.copy", json({{"file", v(selected)},
                                   {"destinationFolder", v(selected)},
                                   {"nameConflict", v(R"("use-numbered-name")")}})},
        {"action.file.trash", json({{"fileOrFolder", v(selected)}})},
        {"action.web.open-url",
         json(
             {{"openWith",
               v(R"({"$app": {"name": "Default Application", "bundleIdentifier": "mivo.action.open-url.default"}})")}})},
        {"action.web.download-from-url", json({{"downloadStatus", v(R"("progress-and-result")")},
                                               {"timeout", v(R"({"$number": 60})")},
                                               {"stopsFlowWhenUnsuccessful", v("true")}})},
        {"action.desktop.switch-space", v("{}")},
        {"action.desktop.remove-space", v("{}")},
        {"action.system.set-system-appearance", v("{}")},
        {"action.system.switch-input-method", v("{}")},
        {"action.system.switch-audio-output-device", v("{}")},
        {"action.system.set-volume", v("{}")},
        {"action.system.type-text-or-press-keys",
         json({{"inputs", v(R"([{"source": "text", "text": ""}])")}})},
        {"action.system.move-mouse",
         json({{"position", v(R"({"kind": "screen", "coordinateMode": "fixed", "x": {"$number": 0},
                                  "y": {"$number": 0},
                                  "window": {"variableSource": "common", "variableKey": "common.focused-window"}})")}})},
        {"action.system.click-mouse", json({{"button", v(R"("left-button")")},
                                            {"click", v(R"("single-click")")},
                                            {"modifiers", v(R"("")")}})},
        {"action.system.scroll-content",
         json({{"direction", v(R"("down")")}, {"distance", v(R"({"$number": 100})")}})},
        {"action.application.launch", v("{}")},
        {"action.window.activate", json({{"window", v(windowTarget)}})},
        {"action.window.minimize", json({{"window", v(windowTarget)}})},
        {"action.window.set-full-screen", json({{"window", v(windowTarget)}})},
        {"action.window.move-to-screen", json({{"window", v(windowTarget)}})},
        {"action.window.close", json({{"window", v(windowTarget)}})},
        {"action.window.show-window-switcher",
         json({{"layout", v(R"("vertical")")}, {"excludedApps", v("[]")}})},
        {"action.image.capture-screen-or-window",
         json(
             {{"captureTarget", v(R"({"kind": "screen", "screenMode": "full-screen", "positionMode": "center",
                                       "sizeMode": "percentage", "variableSource": "common",
                                       "variableKey": "common.focused-window"})")}})},
        {"action.image.recognize-text-in-image", json({{"sourceImage", v(imageSource)}})},
        {"action.image.get-color-under-pointer", json({{"format", v(R"("hex")")}})},
        {"action.image.resize",
         json(
             {{"sourceImage", v(imageSource)},
              {"resize",
               v(R"({"resizeMode": "fit-within", "maximumWidth": 1920, "maximumHeight": 1080, "scale": 50})")}})},
        {"action.image.crop", json({{"sourceImage", v(imageSource)},
                                    {"cropPosition", v(R"({"positionMode": "center"})")},
                                    {"cropSize", v(R"({"sizeMode": "percentage"})")}})},
        {"action.image.convert",
         json({{"sourceImage", v(imageSource)}, {"conversion", v(R"({"format": "png"})")}})},
    };
    for (const auto& c : cases) {
        const RuleComponentValue expected = test::value(c.values.toUtf8().constData());
        EXPECT_EQ(RuleComponentValue::dictionary(newValues(QString::fromUtf8(c.key))), expected) << c.key;
    }

    // The resize numbers are integers, beside the number defaults of the schema's own fields.
    const RuleValueSchema& resize = RuleValueSchema::imageResize();
    ASSERT_TRUE(resize.fields.has_value());
    EXPECT_EQ(resize.fields->at(1).defaultValue, RuleComponentValue::number(1920));
    EXPECT_EQ(resize.fields->at(2).defaultValue, RuleComponentValue::number(1080));
    EXPECT_EQ(resize.fields->at(3).defaultValue, RuleComponentValue::number(50));
}

TEST_F(ActionDefinitionsTest, BrowserEntriesShareTitlesAndDifferInGroupSummaryAndPermissions) {
    const auto at = [&](const char* key) {
        return *catalog.definition(RuleComponentKey(QString::fromUtf8(key)));
    };
    const RuleComponentDefinition chromeWindow = at("action.integration.chrome.open-new-window");
    const RuleComponentDefinition safariWindow = at("action.integration.safari.open-new-window");
    EXPECT_EQ(chromeWindow.title, u"Open New Window"_s);
    EXPECT_EQ(safariWindow.title, chromeWindow.title);
    EXPECT_EQ(chromeWindow.inlineSummary, u"Open a new Google Chrome window in {windowMode} mode {url}"_s);
    EXPECT_EQ(safariWindow.inlineSummary, u"Open a new Safari window {url}"_s);
    EXPECT_EQ(at("action.integration.safari.open-new-tab").inlineSummary, u"Open a new Safari tab {url}"_s);
    EXPECT_EQ(at("action.integration.chrome.show-window-and-tab-manager").inlineSummary,
              u"Show the Google Chrome window and tab manager"_s);
    EXPECT_EQ(at("action.integration.safari.navigate-current-tab").inlineSummary,
              u"Navigate the active Safari tab to {url}"_s);
    EXPECT_EQ(
        at("action.integration.chrome.run-java-script").inlineSummary,
        u"Run JavaScript in the current Google Chrome tab using {script} with a timeout of {timeout} seconds"_s);
    EXPECT_EQ(at("action.integration.safari.close-current-tab").inlineSummary,
              u"Close the active tab in the current Safari window."_s);

    EXPECT_EQ(chromeWindow.pickerGroup, u"Google Chrome"_s);
    EXPECT_EQ(chromeWindow.pickerGroupBundleIdentifier, u"com.google.Chrome"_s);
    EXPECT_EQ(chromeWindow.pickerGroupSortOrder, 1);
    EXPECT_EQ(chromeWindow.keywords, (QStringList{u"Google Chrome"_s, u"integration"_s, u"browser"_s}));
    EXPECT_EQ(safariWindow.pickerGroup, u"Safari"_s);
    EXPECT_EQ(safariWindow.pickerGroupBundleIdentifier, u"com.apple.Safari"_s);
    EXPECT_EQ(safariWindow.pickerGroupSortOrder, 2);
    EXPECT_EQ(safariWindow.keywords, (QStringList{u"Safari"_s, u"integration"_s, u"browser"_s}));

    // The browser's name finds every action of its integration, whatever the interface language.
    EXPECT_EQ(catalog.search(RuleComponentKind::action, u"safari"_s).size(), 14);
    const QList<RuleComponentDefinition> integrations =
        catalog.search(RuleComponentKind::action, u"integration"_s);
    ASSERT_EQ(integrations.size(), 28);
    for (qsizetype index = 0; index < integrations.size(); index += 2) {
        EXPECT_EQ(integrations[index].sortOrder, index / 2 + 1);
        EXPECT_EQ(integrations[index + 1].sortOrder, index / 2 + 1);
        EXPECT_NE(integrations[index].pickerGroup, integrations[index + 1].pickerGroup);
    }
}

TEST_F(ActionDefinitionsTest, ThePickerListsActionsByCategoryThenSortOrder) {
    const QStringList order = keysOf(catalog.search(RuleComponentKind::action, QString()));
    ASSERT_EQ(order.size(), 100);
    EXPECT_EQ(order.first(), u"action.application.activate"_s);
    EXPECT_EQ(order.mid(6, 6),
              (QStringList{u"action.window.show-window-switcher"_s, u"action.window.activate"_s,
                           u"action.window.move-to-screen"_s, u"action.window.minimize"_s,
                           u"action.window.set-full-screen"_s, u"action.window.close"_s}));
    EXPECT_EQ(order.mid(50, 5),
              (QStringList{u"action.desktop.switch-space"_s, u"action.desktop.toggle-mission-control"_s,
                           u"action.desktop.toggle-showing-desktop"_s, u"action.desktop.create-space"_s,
                           u"action.desktop.remove-space"_s}));
    EXPECT_EQ(order.mid(55, 7),
              (QStringList{
                  u"action.image.capture-screen-or-window"_s, u"action.image.recognize-text-on-screen"_s,
                  u"action.image.recognize-text-in-image"_s, u"action.image.resize"_s, u"action.image.crop"_s,
                  u"action.image.convert"_s, u"action.image.get-color-under-pointer"_s}));
    EXPECT_EQ(order.last(), u"action.run-shell-script"_s);
}

TEST_F(ActionDefinitionsTest, BothOpenNewWindowEntriesAreFoundUnlessThePlatformHasNoBrowserBackend) {
    const QStringList both{u"action.integration.chrome.open-new-window"_s,
                           u"action.integration.safari.open-new-window"_s};
    EXPECT_EQ(keysOf(catalog.search(RuleComponentKind::action, u"OPEN  new-window"_s)), both);

    SimulatedPermissionProbe probe;
    SimulatedScriptHost scripts(clock);
    SimulatedSpacesController spaces;
    const Platform platform{.clock = &clock, .permissions = &probe, .scripts = &scripts, .spaces = &spaces};
    EXPECT_EQ(keysOf(RuleComponentCatalog::forPlatform(platform).search(RuleComponentKind::action,
                                                                        u"OPEN  new-window"_s)),
              both);

    probe.setStatus(ProbedPermission::AutomationGoogleChrome, ProbedStatus::Unsupported);
    probe.setStatus(ProbedPermission::AutomationSafari, ProbedStatus::Unsupported);
    const RuleComponentCatalog withoutBrowsers = RuleComponentCatalog::forPlatform(platform);
    EXPECT_TRUE(withoutBrowsers.search(RuleComponentKind::action, u"OPEN  new-window"_s).isEmpty());
    ASSERT_NE(withoutBrowsers.definition(RuleComponentKey(both.first())), nullptr);
}

TEST_F(ActionDefinitionsTest, OnADesktopLikeLinuxOnlyTheActionsItCannotRunAreUnsupported) {
    // What the Linux services report: Google Chrome through Mivo's extension (none installed
    // yet: still offered, as a browser may come later), no Safari, no AppleScript or Shortcuts,
    // no Mission Control; System Events automation reads as allowed.
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(u"autostart"_s);
    LinuxPermissionProbe probe(clock, options);
    // Its first readings use the clock, which goes with the test.
    test::runTask(probe.settled());
    SimulatedBrowserBridge browsers(clock);
    SimulatedWorkspace workspace(clock);
    probe.attachBrowsers(browsers, workspace);
    ASSERT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Unsupported);
    SimulatedScriptHost scripts(clock);
    scripts.setSupported(false);
    scripts.setAppleScriptSupported(false);
    SimulatedSpacesController spaces;
    spaces.setMissionControlSupported(false);
    const Platform platform{.clock = &clock, .permissions = &probe, .scripts = &scripts, .spaces = &spaces};
    const RuleComponentCatalog linuxLike = RuleComponentCatalog::forPlatform(platform);

    QStringList unsupported;
    for (const RuleComponentDefinition& each : actionsOf(linuxLike)) {
        if (each.availability != RuleComponentAvailability::available) {
            EXPECT_EQ(each.availability, RuleComponentAvailability::unsupported);
            unsupported.append(each.key.rawValue());
        }
    }
    QStringList expected;
    for (const ExpectedAction& browser : browserActions()) {
        if (browser.key.startsWith(u"action.integration.safari."_s)) {
            expected.append(browser.key);
        }
    }
    expected.append({u"action.text.translate"_s, u"action.run-shortcut"_s, u"action.edit-shortcut"_s,
                     u"action.run-apple-script"_s, u"action.desktop.toggle-mission-control"_s});
    EXPECT_EQ(unsupported, expected);
    EXPECT_EQ(linuxLike.search(RuleComponentKind::action, QString()).size(), 100 - expected.size());

    RuleComponentInstance stored;
    stored.key = RuleComponentKey(u"action.desktop.toggle-mission-control"_s);
    const RuleComponentSupportState state = linuxLike.supportState(RuleComponentKind::action, stored);
    EXPECT_EQ(state.state, RuleComponentSupportState::Case::unsupported);
    EXPECT_EQ(state.unavailablePresentation(RuleComponentKind::action)->previewText,
              u"Unsupported action: \u201cShow or Hide Mission Control\u201d"_s);
    // Why, in one sentence: the rule's header and the node say it, followed or not.
    const QString why = u"Mission Control needs GNOME Shell or KDE Plasma."_s;
    EXPECT_EQ(state.unavailableValidationMessage(RuleComponentKind::action), why);
    EXPECT_EQ(state.unavailablePresentation(RuleComponentKind::action)->reason, why);
    const RuleComponentCatalog fixed = RuleComponentCatalog::builtIn(
        clock, {}, RulePlatformFeatures::all().set(RulePlatformFeature::missionControl, false));
    EXPECT_EQ(fixed.supportState(RuleComponentKind::action, stored)
                  .unavailableValidationMessage(RuleComponentKind::action),
              why);
    stored.key = RuleComponentKey(u"action.run-apple-script"_s);
    EXPECT_EQ(linuxLike.supportState(RuleComponentKind::action, stored)
                  .unavailablePresentation(RuleComponentKind::action)
                  ->reason,
              std::nullopt);
    stored.key = RuleComponentKey(u"action.desktop.toggle-mission-control"_s);

    // A desktop shell with an overview starts, and ends again: the same catalogue follows.
    const auto offered = [&] {
        const QList<RuleComponentDefinition> found =
            linuxLike.search(RuleComponentKind::action, u"Mission Control"_s);
        return std::any_of(found.cbegin(), found.cend(),
                           [&](const auto& definition) { return definition.key == stored.key; });
    };
    EXPECT_FALSE(offered());
    spaces.setMissionControlSupported(true);
    EXPECT_EQ(linuxLike.supportState(RuleComponentKind::action, stored).state,
              RuleComponentSupportState::Case::supported);
    EXPECT_EQ(linuxLike.definition(stored.key)->availability, RuleComponentAvailability::available);
    EXPECT_NE(linuxLike.supportedDefinition(RuleComponentKind::action, stored), nullptr);
    EXPECT_TRUE(offered());
    spaces.setMissionControlSupported(false);
    EXPECT_EQ(linuxLike.supportedDefinition(RuleComponentKind::action, stored), nullptr);
    EXPECT_FALSE(offered());

    // A platform without a Spaces service has no Mission Control either.
    const Platform withoutSpaces{.clock = &clock, .permissions = &probe, .scripts = &scripts};
    EXPECT_FALSE(RulePlatformFeatures::of(withoutSpaces).supports(RulePlatformFeature::missionControl));
}

TEST_F(ActionDefinitionsTest, TheInputSourceMenuHoldsTheSourcesFoundWhenTheCatalogueWasBuilt) {
    SimulatedInputSources sources;
    sources.setInputSources({{u"xkb:us"_s, u"English (US)"_s}, {u"xkb:de"_s, u"German"_s}});
    const RuleComponentCatalog withSources =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{&sources}, RulePlatformFeatures::all());
    sources.setInputSources({});
    const RuleParameterDefinition* inputSource =
        withSources.definition(RuleComponentKey(u"action.system.switch-input-method"_s))
            ->parameter(u"inputSource"_s);
    ASSERT_NE(inputSource, nullptr);
    QStringList keys;
    for (const RuleValueOption& each : inputSource->schema.options) {
        keys.append(each.key);
    }
    EXPECT_EQ(keys, (QStringList{u"xkb:us"_s, u"xkb:de"_s}));
    EXPECT_EQ(inputSource->schema.operators, (QList{Op::equals, Op::notEquals}));
    EXPECT_EQ(inputSource->schema.display, Display::compactMenu);

    // Without any source the menu is empty and compares as text.
    const RuleParameterDefinition* none =
        catalog.definition(RuleComponentKey(u"action.system.switch-input-method"_s))
            ->parameter(u"inputSource"_s);
    EXPECT_TRUE(none->schema.options.isEmpty());
    EXPECT_EQ(none->schema.operators, RuleValueSchema::text().operators);
}

TEST_F(ActionDefinitionsTest, SourcesListedAfterTheCatalogueWasBuiltFillTheMenuOnce) {
    const RuleComponentKey key(u"action.system.switch-input-method"_s);
    const auto menuKeys = [&](const RuleComponentDefinition* definition) {
        QStringList keys;
        for (const RuleValueOption& each : definition->parameter(u"inputSource"_s)->schema.options) {
            keys.append(each.key);
        }
        return keys;
    };
    // The desktop has answered for the layouts but not yet for its input method framework.
    SimulatedInputSources sources;
    sources.setListed(false);
    sources.setInputSources({{u"xkb:us"_s, u"English (US)"_s}});
    const RuleComponentCatalog early =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{&sources}, RulePlatformFeatures::all());
    // A partial list is not offered as the whole one.
    EXPECT_EQ(menuKeys(early.definition(key)), QStringList{});
    EXPECT_EQ(early.definition(key)->parameter(u"inputSource"_s)->schema.operators,
              RuleValueSchema::text().operators);

    sources.setInputSources({{u"xkb:us"_s, u"English (US)"_s}, {u"pinyin"_s, u"Pinyin"_s}});
    sources.setListed(true);
    const RuleComponentCatalog copy = early;
    const RuleComponentDefinition* completed = copy.definition(key);
    EXPECT_EQ(menuKeys(completed), (QStringList{u"xkb:us"_s, u"pinyin"_s}));
    EXPECT_EQ(completed->parameter(u"inputSource"_s)->schema.operators, (QList{Op::equals, Op::notEquals}));
    // The rest of the definition is the one built.
    EXPECT_EQ(completed->title, early.definitionsByKey().at(key).title);
    EXPECT_EQ(completed->availability, early.definitionsByKey().at(key).availability);

    // The editor reads the definition of an instance through its support state.
    const RuleComponentInstance instance{QUuid::createUuid(), key, {}};
    const RuleComponentSupportState support = early.supportState(RuleComponentKind::action, instance);
    ASSERT_TRUE(support.definition);
    EXPECT_EQ(menuKeys(&*support.definition), (QStringList{u"xkb:us"_s, u"pinyin"_s}));
    // The checks of every rule read it without a copy: the completed one too.
    EXPECT_EQ(early.supportedDefinition(RuleComponentKind::action, instance), completed);
    EXPECT_EQ(early.supportedDefinition(RuleComponentKind::trigger, instance), nullptr);

    // Read once: a later change of the sources does not reach it, in any copy.
    sources.setInputSources({});
    EXPECT_EQ(early.definition(key), completed);
    EXPECT_EQ(menuKeys(early.definition(key)), (QStringList{u"xkb:us"_s, u"pinyin"_s}));
    // Other definitions are the ones built.
    const RuleComponentKey appearance(u"action.system.set-system-appearance"_s);
    EXPECT_EQ(early.definition(appearance), &early.definitionsByKey().at(appearance));
}

TEST(ActionOptionListsTest, OptionBuildersFollowTheOrderOfTheCasesGiven) {
    EXPECT_TRUE(mouseButtonOptions({}).isEmpty());
    EXPECT_TRUE(mouseClickOptions({}).isEmpty());
    EXPECT_TRUE(scrollDirectionOptions({}).isEmpty());
    EXPECT_TRUE(setCustomVariableOptions({}).isEmpty());
    EXPECT_EQ(mouseClickOptions({RuleMouseClick::tripleClick, RuleMouseClick::singleClick}),
              (QList{option(u"triple-click"_s, u"Triple"_s, u"Triple-click"_s),
                     option(u"single-click"_s, u"Single"_s, u"Single-click"_s)}));
    EXPECT_EQ(setCustomVariableOptions({SetCustomVariableRuntimeConfiguration::application,
                                        SetCustomVariableRuntimeConfiguration::text}),
              (QList{option(u"application"_s, u"Application"_s, u"application"_s),
                     option(u"text"_s, u"Text"_s, u"text"_s)}));
    EXPECT_EQ(fromRawValue<SetCustomVariableRuntimeConfiguration>(u"image"),
              SetCustomVariableRuntimeConfiguration::image);
    EXPECT_FALSE(fromRawValue<SetCustomVariableRuntimeConfiguration>(u"Image").has_value());
}

TEST(ActionConditionParametersTest, AreBuiltOnceWhenAskedFromSeveralThreads) {
    const QList<RuleParameterDefinition>* seen[2] = {nullptr, nullptr};
    QThread* first = QThread::create([&] { seen[0] = &waitUntilParameterDefinitions(); });
    QThread* second = QThread::create([&] { seen[1] = &waitUntilParameterDefinitions(); });
    first->start();
    second->start();
    first->wait();
    second->wait();
    delete first;
    delete second;
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 8);
}

TEST_F(ActionDefinitionsTest, EveryActionTextHasASimplifiedChineseTranslationWithTheSamePlaceholders) {
    // Names of formats and the like read the same in both languages.
    const QStringList neutralOptions{u"hex"_s, u"rgb"_s, u"png"_s, u"jpeg"_s, u"heic"_s, u"tiff"_s};
    const auto chinese = [](const QString& key, const QString& english) {
        return localizedAppStringIn(AppLanguage::SimplifiedChinese, key, english);
    };
    for (const RuleComponentDefinition& definition : actionsOf(catalog)) {
        SCOPED_TRACE(definition.key.rawValue().toStdString());
        const QString prefix = u"component."_s + definition.key.rawValue();
        EXPECT_NE(chinese(prefix + u".title"_s, definition.title), definition.title);
        EXPECT_NE(chinese(prefix + u".description"_s, definition.description), definition.description);
        const QString summary = chinese(prefix + u".summary"_s, *definition.inlineSummary);
        EXPECT_NE(summary, *definition.inlineSummary);
        EXPECT_TRUE(placeholdersMatch(summary, *definition.inlineSummary)) << summary.toStdString();
        for (const RuleParameterDefinition& parameter : definition.parameters) {
            EXPECT_NE(chinese(u"parameter."_s + parameter.id + u".title"_s, parameter.title), parameter.title)
                << parameter.id.toStdString();
            for (const RuleValueOption& each : parameter.schema.options) {
                if (!neutralOptions.contains(each.key)) {
                    EXPECT_NE(chinese(u"option."_s + each.key + u".title"_s, each.title), each.title)
                        << each.key.toStdString();
                }
            }
        }
    }
}
