#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "platform/sim/simulated_platform.h"
#include "storage/rule_file_coding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace mivo::bench {

/// The hotkey text of the `index`th of 528 combinations of two modifiers or more (one of them
/// primary) with a key of the US keyboard, each its own grab; past the last, they repeat.
inline QString hotkeyText(int index) {
    static const QList<int> keys = [] {
        QList<int> codes;
        for (int code = 0; code <= 50; ++code) {
            if (code != 10 && code != 36 && code != 48) { // not on a US keyboard; Return; Tab
                codes.append(code);
            }
        }
        return codes;
    }();
    static const QStringList modifiers = {"command,option",
                                          "command,control",
                                          "command,shift",
                                          "option,control",
                                          "option,shift",
                                          "control,shift",
                                          "command,option,control",
                                          "command,option,shift",
                                          "command,control,shift",
                                          "option,control,shift",
                                          "command,option,control,shift"};
    return QStringLiteral("keycode:%1;modifiers:%2;display:K")
        .arg(keys[index % keys.size()])
        .arg(modifiers[(index / keys.size()) % modifiers.size()]);
}

/// A rules file of `ruleCount` complete rules, each a Run Shell Script action of `true` under a
/// shell-script trigger, or with `hotkeys` under a hotkey trigger of the `index`th combination.
inline QByteArray rulesFile(int ruleCount, bool hotkeys) {
    SimulatedPlatform sim;
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    RuleFile file;
    file.schemaVersion = RuleFile::kSupportedSchemaVersion;
    for (int index = 0; index < ruleCount; ++index) {
        AutomationRule rule;
        rule.id = QUuid::createUuid();
        rule.title = QStringLiteral("Rule %1").arg(index);
        rule.metadata.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        rule.metadata.updatedAt = rule.metadata.createdAt;
        RuleNode action;
        action.id = QUuid::createUuid();
        action.kind = RuleNodeKind::action;
        // A rule with an empty script is incomplete and never armed: every rule gets one.
        RuleComponentInstance script =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
        script.configuration.values.insert_or_assign(
            QStringLiteral("script"),
            RuleScriptSourceConfiguration{RuleScriptSourceMode::text, QStringLiteral("true"), {}, true}
                .componentValue());
        action.instances = {script};
        rule.ruleData.id = QUuid::createUuid();
        rule.ruleData.kind = RuleNodeKind::trigger;
        RuleComponentInstance trigger =
            *catalog.newInstance(RuleComponentKey(hotkeys ? QStringLiteral("trigger.input.hot-key-pressed")
                                                          : QStringLiteral("trigger.script.shell")));
        if (hotkeys) {
            trigger.configuration.values[QStringLiteral("key")] =
                RuleComponentValue::string(hotkeyText(index));
        }
        rule.ruleData.instances = {trigger};
        rule.ruleData.children = {action};
        file.rules.push_back(rule);
    }
    return encodeRuleFile(file);
}

} // namespace mivo::bench
