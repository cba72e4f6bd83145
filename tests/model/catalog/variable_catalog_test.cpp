#include "model/catalog/action_output_variables.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/catalog/trigger_output_variables.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "model/test_values.h"
#include "platform/sim/simulated_clock.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

QStringList keysOf(const QList<RuleVariableDefinition>& definitions) {
    QStringList keys;
    for (const RuleVariableDefinition& definition : definitions) {
        keys.append(definition.key);
    }
    return keys;
}

QStringList shortKeys(const QList<RuleVariableDefinition>& definitions, const QString& componentKey) {
    QStringList keys;
    for (const RuleVariableDefinition& definition : definitions) {
        keys.append(definition.key.startsWith(componentKey + u'.')
                        ? definition.key.mid(componentKey.size() + 1)
                        : u"<unqualified>"_s + definition.key);
    }
    return keys;
}

const QList<RuleVariableDefinition>& triggerOutputs(const char* key) {
    return triggerOutputVariables(RuleComponentKey(QString::fromLatin1(key)));
}

const RuleVariableDefinition& find(const QList<RuleVariableDefinition>& list, const QString& key) {
    for (const RuleVariableDefinition& definition : list) {
        if (definition.key == key) {
            return definition;
        }
    }
    ADD_FAILURE() << "no variable " << key.toStdString();
    static const RuleVariableDefinition none;
    return none;
}

RuleComponentInstance customVariable(const QUuid& id, const RuleComponentValue::Dictionary& values) {
    return {id, RuleComponentKey(u"action.variable.set-custom"_s), {values}};
}

} // namespace

TEST(CommonVariablesTest, ThirtyNineUniqueCommonKeysInCategoryOrder) {
    const auto& common = commonVariableDefinitions();
    ASSERT_EQ(common.size(), 39);
    QStringList categories;
    for (const RuleVariableDefinition& definition : common) {
        EXPECT_TRUE(definition.key.startsWith(u"common."_s)) << definition.key.toStdString();
        EXPECT_EQ(definition.valueType, definition.schema.valueType) << definition.key.toStdString();
        if (categories.isEmpty() || categories.last() != *definition.categoryTitle) {
            categories.append(*definition.categoryTitle);
        }
    }
    const QStringList keys = keysOf(common);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 39);
    EXPECT_EQ(categories, (QStringList{u"Input"_s, u"Date & Time"_s, u"Application & Window"_s, u"System"_s,
                                       u"Network"_s, u"Audio"_s, u"Rule"_s}));
    EXPECT_EQ(common.first().key, u"common.clipboard-text"_s);
    EXPECT_EQ(common.last().key, u"common.trigger-name"_s);
}

TEST(CommonVariablesTest, EntriesThatDifferFromTheSharedValues) {
    const auto& common = commonVariableDefinitions();
    const RuleVariableDefinition& running = find(common, u"common.running-applications"_s);
    EXPECT_EQ(running.usage, RuleVariableUsage::conditionOnly);
    EXPECT_EQ(running.conditionSubject, QString());
    EXPECT_EQ(running.inlineSummary, u"{operand} is running"_s);
    EXPECT_EQ(running.schema.operators, QList{RuleValueOperator::isRunning});

    QStringList withOperandTitle;
    QStringList optional;
    QStringList withPermissions;
    for (const RuleVariableDefinition& definition : common) {
        if (definition.conditionOperandTitle) {
            withOperandTitle.append(definition.key + u'=' + *definition.conditionOperandTitle);
        }
        if (!definition.isRequired) {
            optional.append(definition.key);
        }
        if (!definition.requiredPermissions.isEmpty()) {
            EXPECT_EQ(definition.requiredPermissions, QList{RuleSystemPermissionRequirement::accessibility});
            withPermissions.append(definition.key);
        }
    }
    EXPECT_EQ(withOperandTitle, (QStringList{u"common.clipboard-text=Text"_s,
                                             u"common.current-day-of-the-week=Days of the Week"_s,
                                             u"common.current-month=Months"_s}));
    EXPECT_EQ(withPermissions.size(), 12);
    EXPECT_EQ(optional,
              withPermissions + QStringList({u"common.battery-level"_s, u"common.battery-is-charging"_s,
                                             u"common.wifi-network-name"_s}));
    EXPECT_EQ(find(common, u"common.current-month"_s).inlineSummary, u"{subject} is {operand}"_s);
    EXPECT_EQ(find(common, u"common.power-source"_s).schema.operators,
              (QList{RuleValueOperator::isApplication, RuleValueOperator::isNotApplication}));
    EXPECT_EQ(find(common, u"common.connected-display-count"_s).schema, RuleValueSchema::count());
    EXPECT_EQ(find(common, u"common.output-volume"_s).schema, RuleValueSchema::percentage());
}

TEST(CommonVariablesTest, WaitUntilListLeavesOutWindowsTheRunningCheckAndTheTriggerName) {
    const auto& waitable = waitUntilCommonVariableDefinitions();
    ASSERT_EQ(waitable.size(), 35);
    EXPECT_EQ(waitable.first().key, u"common.clipboard-text"_s);
    EXPECT_EQ(waitable.last().key, u"common.input-volume"_s);
    QStringList dropped = keysOf(commonVariableDefinitions());
    for (const QString& key : keysOf(waitable)) {
        dropped.removeOne(key);
    }
    EXPECT_EQ(dropped, (QStringList{u"common.running-applications"_s, u"common.focused-window"_s,
                                    u"common.previously-focused-window"_s, u"common.trigger-name"_s}));
}

TEST(TriggerOutputsTest, ThirtyEightKeysEachListQualifiedWithItsTrigger) {
    const auto& map = triggerOutputVariablesByKey();
    EXPECT_EQ(map.size(), 38u);
    for (const auto& [key, list] : map) {
        for (const RuleVariableDefinition& definition : list) {
            EXPECT_TRUE(definition.key.startsWith(key.rawValue() + u'.')) << definition.key.toStdString();
        }
    }
    for (const char* none :
         {TriggerKeys::systemWake.data(), TriggerKeys::inputHotKeyPressed.data(),
          TriggerKeys::scriptShell.data(), "trigger.application-window.window-focus-changed"}) {
        EXPECT_TRUE(triggerOutputs(none).isEmpty()) << none;
    }
    EXPECT_EQ(map.count(RuleComponentKey(TriggerKeys::scriptShell)), 1u);
    EXPECT_EQ(map.count(RuleComponentKey(TriggerKeys::systemWake)), 0u);
}

TEST(TriggerOutputsTest, EveryBuiltInTriggerButFourHasAnEntry) {
    SimulatedClock clock;
    const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    QStringList withoutEntry;
    for (const RuleComponentDefinition& definition : catalog.definitions()) {
        if (definition.kind == RuleComponentKind::trigger &&
            !triggerOutputVariablesByKey().contains(definition.key)) {
            withoutEntry.append(definition.key.rawValue());
        }
    }
    withoutEntry.sort();
    EXPECT_EQ(withoutEntry, (QStringList{TriggerKeys::inputHotKeyPressed, TriggerKeys::inputTextTyped,
                                         TriggerKeys::systemSleep, TriggerKeys::systemWake}));
    for (const auto& [key, list] : triggerOutputVariablesByKey()) {
        const RuleComponentDefinition* definition = catalog.definition(key);
        EXPECT_TRUE(definition && definition->kind == RuleComponentKind::trigger)
            << key.rawValue().toStdString();
    }
}

TEST(TriggerOutputsTest, ListsInTheirOrder) {
    const struct {
        const char* trigger;
        QStringList outputs;
    } cases[] = {
        {TriggerKeys::appQuit.data(), {u"application"_s, u"appName"_s, u"bundleID"_s, u"processID"_s}},
        {TriggerKeys::windowCreated.data(),
         {u"application"_s, u"appName"_s, u"bundleID"_s, u"processID"_s, u"window"_s, u"windowTitle"_s,
          u"windowX"_s, u"windowY"_s, u"windowWidth"_s, u"windowHeight"_s, u"windowID"_s, u"eventKind"_s,
          u"windowCount"_s}},
        {TriggerKeys::focusedWindowMovedOrResized.data(),
         {u"application"_s, u"appName"_s, u"bundleID"_s, u"processID"_s, u"window"_s, u"windowTitle"_s,
          u"windowX"_s, u"previousWindowX"_s, u"windowY"_s, u"previousWindowY"_s, u"windowWidth"_s,
          u"previousWindowWidth"_s, u"windowHeight"_s, u"previousWindowHeight"_s}},
        {TriggerKeys::systemBatteryLevelChanged.data(),
         {u"powerSource"_s, u"batteryLevel"_s, u"isCharging"_s, u"isCharged"_s, u"isLowPowerMode"_s}},
        {TriggerKeys::inputFolderContentsChanged.data(),
         {u"folderPath"_s, u"fileCount"_s, u"change"_s, u"name"_s, u"previousName"_s, u"path"_s,
          u"previousPath"_s, u"kind"_s}},
        {TriggerKeys::systemAudioInputDeviceChanged.data(),
         {u"deviceName"_s, u"deviceID"_s, u"previousDeviceName"_s, u"previousDeviceID"_s}},
        {TriggerKeys::inputVolumeUnmounted.data(), {u"volumeName"_s, u"volumePath"_s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortKeys(triggerOutputs(c.trigger), QString::fromLatin1(c.trigger)), c.outputs)
            << c.trigger;
    }
    EXPECT_EQ(triggerOutputs(TriggerKeys::windowClosed.data()).size(), 13);
    EXPECT_EQ(triggerOutputs(TriggerKeys::windowMinimized.data()).size(), 12);
}

TEST(TriggerOutputsTest, FlagsAndTextsThatDifferBetweenTriggers) {
    QStringList optional;
    for (const auto& [key, list] : triggerOutputVariablesByKey()) {
        for (const RuleVariableDefinition& definition : list) {
            EXPECT_EQ(definition.inlineSummary, u"{subject} {source} {prefix} {operator} {operand}"_s);
            EXPECT_FALSE(definition.conditionOperandTitle);
            if (!definition.isRequired && key.rawValue().startsWith(u"trigger.application-window."_s)) {
                optional.append(definition.key.section(u'.', -1));
            }
        }
    }
    optional.removeDuplicates();
    EXPECT_EQ(optional, QStringList{u"window"_s});

    const auto& input = triggerOutputs(TriggerKeys::systemAudioInputDeviceChanged.data());
    const auto& output = triggerOutputs(TriggerKeys::systemAudioOutputDeviceChanged.data());
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_FALSE(input[i].isRequired);
        EXPECT_TRUE(output[i].isRequired);
        EXPECT_EQ(input[i].title, output[i].title);
        EXPECT_EQ(input[i].categoryTitle, u"System"_s);
    }
    EXPECT_EQ(input[2].description, u"The name of the audio input device before the change."_s);
    EXPECT_EQ(output[3].conditionSubject, u"The previous audio output device ID"_s);

    const auto& mounted = triggerOutputs(TriggerKeys::inputVolumeMounted.data());
    EXPECT_EQ(mounted[0].title, u"Mounted Volume Name"_s);
    EXPECT_EQ(triggerOutputs(TriggerKeys::inputVolumeUnmounted.data())[1].conditionSubject,
              u"The unmounted volume path"_s);
    EXPECT_EQ(mounted[1].description, QString());
    EXPECT_FALSE(mounted[1].categoryTitle);

    const auto& network = triggerOutputs(TriggerKeys::systemNetworkConnected.data());
    const auto& bluetooth = triggerOutputs(TriggerKeys::systemBluetoothDeviceConnected.data());
    EXPECT_EQ(network[0].conditionSubject, u"The network connection"_s);
    EXPECT_EQ(bluetooth[0].conditionSubject, u"The Bluetooth connection"_s);
    EXPECT_EQ(network[0].schema.options, bluetooth[0].schema.options);
    EXPECT_EQ(triggerOutputs(TriggerKeys::systemIdle.data())[0].description,
              u"The time since the computer was last used."_s);
    EXPECT_EQ(triggerOutputs(TriggerKeys::scheduleInterval.data())[0].categoryTitle, u"Date & Time"_s);
}

TEST(TriggerOutputsTest, QualifyingKeepsAKeyThatAlreadyHasThePrefix) {
    const QList<RuleVariableDefinition> username{
        find(triggerOutputs(TriggerKeys::systemLock.data()), u"trigger.system.lock.username"_s)};
    EXPECT_EQ(keysOf(prefixedOutputVariables(username, TriggerKeys::systemLock)),
              QStringList{u"trigger.system.lock.username"_s});
    EXPECT_EQ(keysOf(prefixedOutputVariables(username, TriggerKeys::systemLogin)),
              QStringList{u"trigger.system.login.trigger.system.lock.username"_s});
    EXPECT_TRUE(prefixedOutputVariables({}, TriggerKeys::systemLogin).isEmpty());
}

TEST(ActionOutputsTest, FortyOneActionsWithFixedOutputKeys) {
    const auto& map = actionOutputVariablesByKey();
    EXPECT_EQ(map.size(), 41u);
    EXPECT_TRUE(actionOutputVariables(RuleComponentKey(u"action.control.delay"_s)).isEmpty());
    EXPECT_TRUE(actionOutputVariables(RuleComponentKey(u"action.variable.set-custom"_s)).isEmpty());
    EXPECT_EQ(keysOf(actionOutputVariables(RuleComponentKey(u"action.folder.create"_s))),
              QStringList{u"action.create-folder.folder"_s});
    EXPECT_EQ(keysOf(actionOutputVariables(RuleComponentKey(u"action.integration.chrome.run-java-script"_s))),
              QStringList{u"action.chrome-run-javascript.result"_s});
    EXPECT_EQ(keysOf(actionOutputVariables(
                  RuleComponentKey(u"action.integration.safari.show-window-and-tab-manager"_s))),
              (QStringList{u"action.safari-open-window-and-tab-manager.active-tab-title"_s,
                           u"action.safari-open-window-and-tab-manager.active-tab-url"_s}));
    const auto& chrome =
        actionOutputVariables(RuleComponentKey(u"action.integration.chrome.get-current-window"_s));
    EXPECT_EQ(keysOf(chrome), (QStringList{
                                  u"action.chrome-get-current-window.window"_s,
                                  u"action.chrome-get-current-window.window-x"_s,
                                  u"action.chrome-get-current-window.window-y"_s,
                                  u"action.chrome-get-current-window.window-width"_s,
                                  u"action.chrome-get-current-window.window-height"_s,
                                  u"action.chrome-get-current-window.active-tab-title"_s,
                                  u"action.chrome-get-current-window.active-tab-url"_s,
                              }));
    EXPECT_EQ(chrome[0].schema, RuleValueSchema::window());
    EXPECT_EQ(chrome[2].conditionSubject, u"the captured Google Chrome window's vertical position"_s);
    EXPECT_EQ(
        actionOutputVariables(RuleComponentKey(u"action.integration.safari.get-current-window"_s))[6].title,
        u"Safari Active Tab URL"_s);

    QStringList optional;
    for (const auto& [key, list] : map) {
        for (const RuleVariableDefinition& definition : list) {
            EXPECT_EQ(definition.description, QString());
            EXPECT_FALSE(definition.categoryTitle);
            if (!definition.isRequired) {
                optional.append(definition.key);
            }
        }
    }
    EXPECT_EQ(optional, QStringList{u"action.ask-for-input.input-number"_s});
}

TEST(ActionOutputsTest, CustomVariablesArePerInstanceWithAnExactType) {
    const RuleComponentInstance total =
        customVariable(QUuid::fromString(u"0000000A-0000-0000-0000-0000000000AB"_s),
                       {{u"name"_s, test::value(R"(" Total ")")}, {u"type"_s, test::value(R"("number")")}});
    const auto outputs = outputVariableDefinitions(total, RuleVariableReference::Source::action);
    ASSERT_EQ(outputs.size(), 1);
    const RuleVariableDefinition& custom = outputs[0];
    EXPECT_EQ(custom.key, u"action.set-custom-variable.0000000a-0000-0000-0000-0000000000ab.value"_s);
    EXPECT_EQ(custom.key, customVariableKey(total.id));
    EXPECT_EQ(custom.title, u" Total "_s);
    EXPECT_EQ(custom.conditionSubject, u"The custom variable  Total "_s);
    EXPECT_EQ(custom.description, u"A custom variable set by this Rule."_s);
    EXPECT_EQ(custom.valueType, RuleValueType::number);
    EXPECT_EQ(custom.schema.display, RuleValueDisplay::numberField);
    EXPECT_EQ(custom.categoryTitle, u"Custom Variables"_s);

    const auto image = customVariableDefinition(customVariable(
        test::uuid(1), {{u"name"_s, test::value(R"("Shot")")}, {u"type"_s, test::value(R"("image")")}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->valueType, RuleValueType::string);
    EXPECT_EQ(image->schema, RuleValueSchema::imageFilePath());

    for (const char* values :
         {R"({"name": " \n ", "type": "number"})", R"({"name": "Total", "type": "Number"})",
          R"({"name": 3, "type": "number"})", R"({"name": "Total"})"}) {
        const RuleComponentValue::Dictionary entries = *test::value(values).asDictionary();
        EXPECT_TRUE(outputVariableDefinitions(customVariable(test::uuid(2), entries),
                                              RuleVariableReference::Source::action)
                        .isEmpty())
            << values;
    }
}

TEST(ActionOutputsTest, OutputsOfAnInstanceFollowTheSource) {
    const RuleComponentInstance launch{test::uuid(1), RuleComponentKey(TriggerKeys::appLaunch), {}};
    const RuleComponentInstance copy{test::uuid(2), RuleComponentKey(u"action.file.copy"_s), {}};
    using Source = RuleVariableReference::Source;
    EXPECT_EQ(outputVariableDefinitions(copy, Source::common), commonVariableDefinitions());
    EXPECT_TRUE(outputVariableDefinitions(copy, Source::trigger).isEmpty());
    EXPECT_TRUE(outputVariableDefinitions(launch, Source::action).isEmpty());
    EXPECT_EQ(outputVariableDefinitions(launch, Source::trigger).size(), 4);
    EXPECT_EQ(keysOf(outputVariableDefinitions(copy, Source::action)),
              QStringList{u"action.copy-file.file"_s});
}

TEST(AllVariableDefinitionsTest, IndexesEveryBuiltInVariableButNoCustomOne) {
    const auto& index = allVariableDefinitionsByKey();
    std::size_t expected = commonVariableDefinitions().size();
    for (const auto& [key, list] : triggerOutputVariablesByKey()) {
        expected += list.size();
    }
    for (const auto& [key, list] : actionOutputVariablesByKey()) {
        expected += list.size();
    }
    EXPECT_EQ(index.size(), expected); // no key occurs twice
    ASSERT_TRUE(index.contains(u"action.ocr-screen.text"_s));
    EXPECT_EQ(index.at(u"action.ocr-screen.text"_s).title, u"OCR Text"_s);
    EXPECT_TRUE(index.contains(u"trigger.application-window.focused-window-changed.windowX"_s));
    EXPECT_FALSE(index.contains(customVariableKey(test::uuid(1))));
}
