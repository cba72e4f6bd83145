#include "model/catalog/action_output_variables.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/definition_conventions.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/catalog/trigger_output_variables.h"
#include "model/definitions/parameter_requirements.h"
#include "model/json/json_coding.h"
#include "model/qt_printers.h"
#include "model/scoped_time_zone.h"
#include "model/test_values.h"
#include "platform/linux/linux_script_host.h"
#include "platform/platform.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_permission_probe.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_spaces_controller.h"
#include "shared/localization.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

QStringList keysOf(const QList<RuleComponentDefinition>& definitions) {
    QStringList keys;
    for (const RuleComponentDefinition& definition : definitions) {
        keys.append(definition.key.rawValue());
    }
    return keys;
}

RuleComponentDefinition definition(const QString& key, RuleComponentKind kind, const QString& category,
                                   std::optional<qint64> sortOrder, const QString& title) {
    RuleComponentDefinition result;
    result.key = RuleComponentKey(key);
    result.kind = kind;
    result.category = RuleComponentCategory{category};
    result.sortOrder = sortOrder;
    result.title = title;
    result.description = title + u"."_s;
    return result;
}

class BuiltInCatalogTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
};

} // namespace

TEST_F(BuiltInCatalogTest, HoldsTheFortyTwoTriggersInListOrder) {
    const QStringList expected{
        u"trigger.application-window.app-activate"_s,
        u"trigger.application-window.app-deactivate"_s,
        u"trigger.application-window.app-launch"_s,
        u"trigger.application-window.app-quit"_s,
        u"trigger.application-window.frontmost-application-changed"_s,
        u"trigger.application-window.focused-window-title-changed"_s,
        u"trigger.application-window.window-created"_s,
        u"trigger.application-window.window-closed"_s,
        u"trigger.application-window.window-minimized"_s,
        u"trigger.application-window.focused-window-changed"_s,
        u"trigger.application-window.focused-window-moved-or-resized"_s,
        u"trigger.system.wake"_s,
        u"trigger.system.sleep"_s,
        u"trigger.system.login"_s,
        u"trigger.system.lock"_s,
        u"trigger.system.unlock"_s,
        u"trigger.system.idle"_s,
        u"trigger.system.display-layout-changed"_s,
        u"trigger.system.appearance-changed"_s,
        u"trigger.system.audio-output-device-changed"_s,
        u"trigger.system.audio-input-device-changed"_s,
        u"trigger.system.network-connected"_s,
        u"trigger.system.network-disconnected"_s,
        u"trigger.system.bluetooth-device-connected"_s,
        u"trigger.system.bluetooth-device-disconnected"_s,
        u"trigger.system.power-source-changed"_s,
        u"trigger.system.charging-state-changed"_s,
        u"trigger.system.battery-level-changed"_s,
        u"trigger.system.low-power-mode-changed"_s,
        u"trigger.schedule.date-time"_s,
        u"trigger.schedule.interval"_s,
        u"trigger.input.hot-key-pressed"_s,
        u"trigger.input.text-typed"_s,
        u"trigger.input.clipboard-changed"_s,
        u"trigger.input.folder-contents-changed"_s,
        u"trigger.input.usb-device-connected"_s,
        u"trigger.input.usb-device-disconnected"_s,
        u"trigger.input.volume-mounted"_s,
        u"trigger.input.volume-unmounted"_s,
        u"trigger.script.apple-script"_s,
        u"trigger.script.python"_s,
        u"trigger.script.shell"_s,
    };
    QList<RuleComponentDefinition> triggers;
    for (const RuleComponentDefinition& each : catalog.definitions()) {
        if (each.kind == RuleComponentKind::trigger) {
            triggers.append(each);
        }
    }
    EXPECT_EQ(keysOf(triggers), expected);
    EXPECT_EQ(catalog.definitionsByKey().size(), static_cast<std::size_t>(catalog.definitions().size()));
    for (const RuleComponentDefinition& each : triggers) {
        SCOPED_TRACE(each.key.rawValue().toStdString());
        EXPECT_EQ(each.availability, RuleComponentAvailability::available);
        EXPECT_TRUE(each.sortOrder.has_value());
        EXPECT_LT(categorySortRank(each), 6);
        EXPECT_TRUE(each.defaultConfiguration.values.empty());
        EXPECT_FALSE(each.pickerGroup.has_value());
        EXPECT_TRUE(each.inlineSummary && each.inlineSummary->endsWith(u'.'));
        for (const RuleParameterDefinition& parameter : each.parameters) {
            EXPECT_EQ(parameter.valueType, parameter.schema.valueType) << parameter.id.toStdString();
            EXPECT_TRUE(each.inlineSummary->contains(u'{' + parameter.id + u'}') ||
                        !parameter.requiredWhen.empty() || parameter.id == u"startDate" ||
                        parameter.id == u"endDate")
                << parameter.id.toStdString();
        }
    }
    // The definitions read back from their JSON form as built (factories aside).
    const RuleComponentDefinition* interval =
        catalog.definition(RuleComponentKey(TriggerKeys::scheduleInterval));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(RuleComponentDefinition::fromJson(interval->toJson()), *interval);
}

TEST_F(BuiltInCatalogTest, ThePickerListsTriggersByCategoryRankThenSortOrderThenTitle) {
    const QStringList order = keysOf(catalog.search(RuleComponentKind::trigger, QString()));
    ASSERT_EQ(order.size(), 42);
    EXPECT_EQ(order.mid(0, 8),
              (QStringList{TriggerKeys::inputHotKeyPressed, TriggerKeys::inputTextTyped,
                           TriggerKeys::inputClipboardChanged, TriggerKeys::inputFolderContentsChanged,
                           TriggerKeys::inputVolumeMounted, TriggerKeys::inputVolumeUnmounted,
                           TriggerKeys::inputUsbDeviceConnected, TriggerKeys::inputUsbDeviceDisconnected}));
    EXPECT_EQ(order.mid(8, 4), (QStringList{TriggerKeys::appActivate, TriggerKeys::appLaunch,
                                            TriggerKeys::appQuit, TriggerKeys::appDeactivate}));
    EXPECT_EQ(order.mid(19, 2), (QStringList{TriggerKeys::scheduleDateTime, TriggerKeys::scheduleInterval}));
    // Bluetooth Device Disconnected and Low Power Mode Changed share sort order 17.
    EXPECT_EQ(order.mid(36, 3), (QStringList{TriggerKeys::systemBluetoothDeviceConnected,
                                             TriggerKeys::systemBluetoothDeviceDisconnected,
                                             TriggerKeys::systemLowPowerModeChanged}));
    EXPECT_EQ(order.mid(39), (QStringList{TriggerKeys::scriptAppleScript, TriggerKeys::scriptPython,
                                          TriggerKeys::scriptShell}));
}

TEST_F(BuiltInCatalogTest, SearchFoldsTheQueryAndNeverOffersConditions) {
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"HOTKEY", {TriggerKeys::inputHotKeyPressed}},
        {"  hót-kéy ", {TriggerKeys::inputHotKeyPressed}},
        {"Dark Mode", {TriggerKeys::systemAppearanceChanged}},
        {"zsh", {TriggerKeys::scriptShell}},
        {"trigger.system.wake", {}},
        {"no such words", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysOf(catalog.search(RuleComponentKind::trigger, QString::fromUtf8(c.query))), c.expected)
            << c.query;
    }
    EXPECT_TRUE(catalog.search(RuleComponentKind::condition, QString()).isEmpty());
    EXPECT_TRUE(catalog.search(RuleComponentKind::condition, u"wake"_s).isEmpty());
    EXPECT_EQ(catalog.search(std::nullopt, QString()).size(), catalog.definitions().size());
}

TEST(RuleComponentCatalogTest, FoldingKeepsLettersMarksAndNumbersOnly) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Café Über-Größe", "cafeubergroße"},
        {"Wi-Fi, 5 GHz!", "wifi5ghz"},
        {"Crème brûlée", "cremebrulee"},
        {"蓝牙 设备", "蓝牙设备"},
        {"½ ⅓ ٣", "½⅓٣"},
        {" \t.,;:!?-()", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleComponentCatalog::foldedSearchText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.folded))
            << c.text;
    }
}

TEST(RuleComponentCatalogTest, OrderBreaksEveryTieSoTheListIsDeterministic) {
    const RuleComponentDefinition chrome =
        definition(u"action.integration.chrome.reload"_s, RuleComponentKind::action, u"App Integrations"_s, 3,
                   u"Reload Tab"_s);
    const RuleComponentDefinition safari =
        definition(u"action.integration.safari.reload"_s, RuleComponentKind::action, u"App Integrations"_s, 3,
                   u"Reload Tab"_s);
    EXPECT_TRUE(RuleComponentCatalog::compareDefinitions(chrome, safari));
    EXPECT_FALSE(RuleComponentCatalog::compareDefinitions(safari, chrome));
    EXPECT_FALSE(RuleComponentCatalog::compareDefinitions(chrome, chrome));

    const QList<RuleComponentDefinition> definitions{
        safari,
        definition(u"action.x.unranked-b"_s, RuleComponentKind::action, u"Zeta"_s, 1, u"B"_s),
        definition(u"action.x.unranked-a"_s, RuleComponentKind::action, u"Alpha"_s, 9, u"A"_s),
        definition(u"action.x.no-order"_s, RuleComponentKind::action, u"Applications"_s, std::nullopt,
                   u"A"_s),
        definition(u"action.x.second"_s, RuleComponentKind::action, u"Applications"_s, 2, u"Z"_s),
        definition(u"action.x.lower-title"_s, RuleComponentKind::action, u"Applications"_s, 2, u"b"_s),
        definition(u"action.x.upper-title"_s, RuleComponentKind::action, u"Applications"_s, 2, u"B"_s),
        chrome,
        definition(u"trigger.x.input"_s, RuleComponentKind::trigger, u"Input"_s, 5, u"Input"_s),
    };
    SimulatedClock clock;
    const RuleComponentCatalog catalog(definitions, clock);
    EXPECT_EQ(keysOf(catalog.search(std::nullopt, QString())),
              (QStringList{u"action.x.upper-title"_s, u"action.x.second"_s, u"action.x.lower-title"_s,
                           u"action.x.no-order"_s, u"trigger.x.input"_s,
                           u"action.integration.chrome.reload"_s, u"action.integration.safari.reload"_s,
                           u"action.x.unranked-a"_s, u"action.x.unranked-b"_s}));
}

TEST(RuleComponentCatalogTest, ARepeatedKeyIsCaughtWhenBuilding) {
    SimulatedClock clock;
    const RuleComponentDefinition once =
        definition(u"trigger.x.same"_s, RuleComponentKind::trigger, u"Input"_s, 1, u"Same"_s);
    EXPECT_THROW(RuleComponentCatalog({once, once}, clock), RuleCodedError);
}

TEST(RuleComponentCatalogTest, ComponentsAPlatformCannotRunAreUnsupportedYetStillResolve) {
    SimulatedClock clock;
    SimulatedScriptHost scripts(clock);
    SimulatedPermissionProbe probe;
    SimulatedSpacesController spaces;
    const Platform platform{.clock = &clock, .permissions = &probe, .scripts = &scripts, .spaces = &spaces};
    const RuleComponentKey appleScript(TriggerKeys::scriptAppleScript);

    const RuleComponentCatalog simulated = RuleComponentCatalog::forPlatform(platform);
    for (const RuleComponentDefinition& each : simulated.definitions()) {
        EXPECT_EQ(each.availability, RuleComponentAvailability::available)
            << each.key.rawValue().toStdString();
    }

    scripts.setAppleScriptSupported(false);
    const RuleComponentCatalog withoutAppleScript = RuleComponentCatalog::forPlatform(platform);
    EXPECT_EQ(withoutAppleScript.definition(appleScript)->availability,
              RuleComponentAvailability::unsupported);
    EXPECT_EQ(keysOf(withoutAppleScript.search(RuleComponentKind::trigger, u"script"_s)),
              (QStringList{TriggerKeys::scriptPython, TriggerKeys::scriptShell}));

    RuleComponentInstance stored;
    stored.key = appleScript;
    const RuleComponentSupportState state =
        withoutAppleScript.supportState(RuleComponentKind::trigger, stored);
    EXPECT_EQ(state.state, RuleComponentSupportState::Case::unsupported);
    EXPECT_EQ(withoutAppleScript.supportedDefinition(RuleComponentKind::trigger, stored), nullptr);
    stored.key = RuleComponentKey(TriggerKeys::scriptShell);
    EXPECT_EQ(withoutAppleScript.supportedDefinition(RuleComponentKind::trigger, stored),
              withoutAppleScript.definition(stored.key));
    EXPECT_EQ(state.unavailablePresentation(RuleComponentKind::trigger)->previewText,
              u"Unsupported trigger: \u201cAppleScript\u201d"_s);

    // Features follow permissions too: a browser integration needs its automation target.
    RuleComponentDefinition chrome =
        definition(u"action.integration.chrome.reload"_s, RuleComponentKind::action, u"App Integrations"_s, 1,
                   u"Reload Tab"_s);
    chrome.requiredPermissions = {RuleSystemPermissionRequirement::automationGoogleChrome};
    probe.setStatus(ProbedPermission::AutomationGoogleChrome, ProbedStatus::Unsupported);
    const RuleComponentCatalog withoutChrome({chrome}, clock, RulePlatformFeatures::of(platform));
    EXPECT_EQ(withoutChrome.definitions().first().availability, RuleComponentAvailability::unsupported);
    EXPECT_EQ(RuleComponentCatalog({chrome}, clock).definitions().first().availability,
              RuleComponentAvailability::available);
}

TEST(RuleComponentCatalogTest, ANewScheduleStartsFiveMinutesAheadInLocalTime) {
    const test::ScopedTimeZone zone("America/New_York");
    const QDateTime localNow(QDate(2024, 3, 7), QTime(23, 58, 30, 250), Qt::LocalTime);
    SimulatedClock clock(localNow.toUTC());
    const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    const std::optional<RuleComponentInstance> instance =
        catalog.newInstance(RuleComponentKey(TriggerKeys::scheduleDateTime));
    ASSERT_TRUE(instance.has_value());
    EXPECT_FALSE(instance->id.isNull());
    const QDateTime onceDate = QDateTime(QDate(2024, 3, 8), QTime(0, 3, 30), Qt::LocalTime).toUTC();
    const RuleComponentValue::Dictionary expected{
        {u"scheduleFrequency"_s, RuleComponentValue::string(u"once"_s)},
        {u"onceDate"_s, RuleComponentValue::date(onceDate)},
        {u"dailyTime"_s, RuleComponentValue::string(u"00:03:30"_s)},
        {u"weeklyWeekdays"_s, RuleComponentValue::string(u"5"_s)},
        {u"weeklyTime"_s, RuleComponentValue::string(u"00:03:30"_s)},
        {u"monthlyDays"_s, RuleComponentValue::string(u"7"_s)},
        {u"monthlyTime"_s, RuleComponentValue::string(u"00:03:30"_s)},
        {u"yearlyDates"_s, RuleComponentValue::string(u"3-7"_s)},
        {u"yearlyTime"_s, RuleComponentValue::string(u"00:03:30"_s)},
    };
    EXPECT_EQ(instance->configuration.values, expected);

    const auto newValues = [&](const char* key) {
        return catalog.newInstance(RuleComponentKey(QString::fromUtf8(key)))->configuration.values;
    };
    EXPECT_EQ(newValues(TriggerKeys::scheduleInterval.data()),
              (RuleComponentValue::Dictionary{{u"everyValue"_s, RuleComponentValue::number(5)},
                                              {u"everyUnit"_s, RuleComponentValue::string(u"minutes"_s)},
                                              {u"startTime"_s, RuleComponentValue::string(u"00:00"_s)},
                                              {u"endTime"_s, RuleComponentValue::string(u"24:00"_s)}}));
    EXPECT_EQ(newValues(TriggerKeys::inputTextTyped.data()),
              (RuleComponentValue::Dictionary{{u"matchCase"_s, RuleComponentValue::string(u"exact"_s)}}));
    EXPECT_EQ(newValues(TriggerKeys::systemBatteryLevelChanged.data()),
              (RuleComponentValue::Dictionary{
                  {u"batteryLevelCondition"_s, test::value(R"({"operator": "changes"})")}}));
    EXPECT_EQ(newValues(TriggerKeys::systemPowerSourceChanged.data()),
              (RuleComponentValue::Dictionary{{u"powerSource"_s, RuleComponentValue::string(u"any"_s)}}));
    EXPECT_TRUE(newValues(TriggerKeys::appLaunch.data()).empty());
    EXPECT_TRUE(newValues(TriggerKeys::systemIdle.data()).empty());
    EXPECT_FALSE(catalog.newInstance(RuleComponentKey(u"trigger.nothing"_s)).has_value());
}

TEST(RuleComponentCatalogTest, InstancesReadFromAFileGainFixedDefaultsOnly) {
    const test::ScopedTimeZone zone("Europe/Berlin");
    SimulatedClock clock;
    const RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    const RuleInstanceCompletion complete = catalog.storedInstanceCompletion();

    // Start of 7 March in Berlin, stored while the user lived there.
    const QDateTime startDate = QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::LocalTime).toUTC();
    const auto read = [&](const char* key, RuleComponentValue::Dictionary values) {
        RuleComponentInstance instance;
        instance.key = RuleComponentKey(QString::fromUtf8(key));
        instance.configuration.values = std::move(values);
        const RuleComponentInstance copy = RuleComponentInstance::fromJson(instance.toJson(), complete);
        return copy.configuration.values;
    };

    EXPECT_EQ(
        read(TriggerKeys::scheduleDateTime.data(), {}),
        (RuleComponentValue::Dictionary{{u"scheduleFrequency"_s, RuleComponentValue::string(u"once"_s)}}))
        << "a stored one-time schedule without a date stays incomplete";

    // After moving to New York the same instant is 6 March, 18:00; reading keeps it as stored.
    test::ScopedTimeZone::set("America/New_York");
    const RuleComponentValue::Dictionary interval =
        read(TriggerKeys::scheduleInterval.data(), {{u"startDate"_s, RuleComponentValue::date(startDate)},
                                                    {u"extra"_s, RuleComponentValue::boolean(true)},
                                                    {u"everyValue"_s, RuleComponentValue::null()}});
    EXPECT_EQ(interval.at(u"startDate"_s), RuleComponentValue::date(startDate));
    EXPECT_EQ(interval.at(u"extra"_s), RuleComponentValue::boolean(true));
    EXPECT_EQ(interval.at(u"everyValue"_s), RuleComponentValue::null());
    EXPECT_EQ(interval.at(u"endTime"_s), RuleComponentValue::string(u"24:00"_s));

    const RuleComponentValue::Dictionary unknown{{u"anything"_s, RuleComponentValue::integer(3)}};
    EXPECT_EQ(read("trigger.not-in-this-version", unknown), unknown);
    EXPECT_EQ(read("action.desktop.toggle", unknown), unknown) << "retired keys are mapped before completion";
}

TEST_F(BuiltInCatalogTest, TranslatedTriggerTextsKeepTheirPlaceholders) {
    for (const RuleComponentDefinition& each : catalog.definitions()) {
        const QString key = each.key.rawValue();
        const QString title =
            localizedAppStringIn(AppLanguage::SimplifiedChinese, u"component.%1.title"_s.arg(key), QString());
        EXPECT_NE(title, u"component.%1.title"_s.arg(key))
            << key.toStdString() << " has no Simplified Chinese title";
        const QString summary = localizedAppStringIn(AppLanguage::SimplifiedChinese,
                                                     u"component.%1.summary"_s.arg(key), QString());
        EXPECT_TRUE(placeholdersMatch(summary, each.inlineSummary.value_or(QString()))) << key.toStdString();
    }
}

TEST_F(BuiltInCatalogTest, NoShownTextNamesTheMacMacOSOrFinder) {
    // On Linux the texts say the computer, the system, the file manager. Keys, ids and search
    // keywords are stored or searched, never shown, so only the shown members are read.
    static const QRegularExpression macWords(uR"(\bMac\b|macOS|\bFinder\b|访达)"_s);
    static const QSet<QString> shownMembers{u"title"_s,
                                            u"description"_s,
                                            u"inlineSummary"_s,
                                            u"conditionSubject"_s,
                                            u"sentenceTitle"_s,
                                            u"categoryTitle"_s,
                                            u"conditionOperandTitle"_s,
                                            u"configuredValuePrefix"_s,
                                            u"additionalItemPlaceholder"_s};
    QStringList found;
    const std::function<void(const QJsonValue&, const QString&)> scan = [&](const QJsonValue& value,
                                                                            const QString& where) {
        if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                scan(item, where);
            }
            return;
        }
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member->isString() && shownMembers.contains(member.key())) {
                if (member->toString().contains(macWords)) {
                    found.append(where + u": "_s + member->toString());
                }
            } else {
                scan(*member, where);
            }
        }
    };
    for (const RuleComponentDefinition& each : catalog.definitions()) {
        scan(each.toJson(), each.key.rawValue());
    }
    const auto scanVariables = [&](const QList<RuleVariableDefinition>& variables) {
        for (const RuleVariableDefinition& variable : variables) {
            scan(variable.toJson(), variable.key);
        }
    };
    scanVariables(commonVariableDefinitions());
    for (const RuleOutputVariablesByKey* byKey :
         {&triggerOutputVariablesByKey(), &actionOutputVariablesByKey()}) {
        for (const auto& [key, variables] : *byKey) {
            scanVariables(variables);
        }
    }
    // Every text of both languages' tables, and every key that is itself an English text.
    for (const char* language : {"en", "zh-Hans"}) {
        const QDir dir(u":/i18n/%1"_s.arg(QLatin1String(language)));
        for (const QString& part : dir.entryList({u"*.json"_s}, QDir::Files)) {
            QFile file(dir.filePath(part));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << part.toStdString();
            const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                const bool textKey = entry.key().contains(u' ') && entry.key().contains(macWords);
                if (textKey || entry->toString().contains(macWords)) {
                    found.append(dir.filePath(part) + u": "_s + entry.key());
                }
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_F(BuiltInCatalogTest, ChoiceParametersOfferAnyFirstAndScheduleGroupsFollowTheFrequency) {
    const auto optionKeys = [&](const char* key, const char* parameterID) {
        QStringList keys;
        const RuleParameterDefinition* parameter =
            catalog.definition(RuleComponentKey(QString::fromUtf8(key)))
                ->parameter(QString::fromUtf8(parameterID));
        for (const RuleValueOption& option : parameter->schema.options) {
            keys.append(option.key);
        }
        EXPECT_TRUE(parameter->schema.operators.isEmpty()) << parameterID;
        return keys;
    };
    EXPECT_EQ(optionKeys(TriggerKeys::systemPowerSourceChanged.data(), "powerSource"),
              (QStringList{u"any"_s, u"battery"_s, u"powerAdapter"_s}));
    EXPECT_EQ(optionKeys(TriggerKeys::systemChargingStateChanged.data(), "chargingState"),
              (QStringList{u"any"_s, u"charging"_s, u"notCharging"_s, u"fullyCharged"_s}));
    EXPECT_EQ(optionKeys(TriggerKeys::systemLowPowerModeChanged.data(), "lowPowerMode"),
              (QStringList{u"any"_s, u"on"_s, u"off"_s}));

    const RuleComponentDefinition* schedule =
        catalog.definition(RuleComponentKey(TriggerKeys::scheduleDateTime));
    const RuleParameterDefinition* weekdays = schedule->parameter(u"weeklyWeekdays"_s);
    EXPECT_FALSE(isParameterRequired(*weekdays, {}));
    EXPECT_FALSE(
        isParameterRequired(*weekdays, {{u"scheduleFrequency"_s, RuleComponentValue::string(u"daily"_s)}}));
    EXPECT_TRUE(
        isParameterRequired(*weekdays, {{u"scheduleFrequency"_s, RuleComponentValue::string(u"weekly"_s)}}));
    // Without factories a new schedule is "once" with its date missing while required.
    const RuleComponentValue::Dictionary withoutFactories =
        catalog.applyingDefaultValues(*schedule, {}, false);
    const RuleParameterDefinition* onceDate = schedule->parameter(u"onceDate"_s);
    EXPECT_TRUE(isParameterRequired(*onceDate, withoutFactories));
    EXPECT_FALSE(hasConfiguredValue(*onceDate, withoutFactories));
}

TEST(RuleComponentCatalogTest, TheLinuxScriptHostHasNeitherAppleScriptNorShortcuts) {
    SimulatedClock clock;
    LinuxScriptHost scripts;
    SimulatedPermissionProbe probe;
    const RulePlatformFeatures features =
        RulePlatformFeatures::of(Platform{.clock = &clock, .permissions = &probe, .scripts = &scripts});
    EXPECT_FALSE(features.supports(RulePlatformFeature::appleScript));
    EXPECT_FALSE(features.supports(RulePlatformFeature::shortcuts));
    EXPECT_TRUE(features.supports(RulePlatformFeature::googleChromeAutomation));
    EXPECT_EQ(RulePlatformFeatures::of(Platform{.clock = &clock}), RulePlatformFeatures::none());
}
