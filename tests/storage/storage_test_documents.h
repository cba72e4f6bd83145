#pragma once

#include "model/document/rule_file.h"
#include "model/rule_document_fixtures.h"

namespace mivo::test {

/// A small document of two rules (one in a group, with a condition) whose titles carry
/// `version`, so that versions differ in content.
inline RuleFile sampleDocument(int version = 1) {
    RuleFile file;
    RuleGroup folder = group(1, 100);
    folder.title = QStringLiteral("Group v%1").arg(version);
    file.groups.push_back(folder);

    AutomationRule first = rule(10, trigger(11, {condition(12, {action(13)})}));
    first.title = QStringLiteral("Hotkey v%1").arg(version);
    first.ruleData.instances.push_back({uuid(14),
                                        RuleComponentKey(QStringLiteral("trigger.hotkey")),
                                        {{{QStringLiteral("key"), RuleComponentValue::string("K")}}}});
    first.metadata.groupID = folder.id;
    first.metadata.groupOrder = 100;
    file.rules.push_back(first);

    AutomationRule second = rule(20, trigger(21, {action(22), action(23)}));
    second.title = QStringLiteral("Schedule v%1").arg(version);
    second.metadata.rootOrder = 200;
    file.rules.push_back(second);
    return file;
}

/// Document `n` of a series: the sample document with `n` in its titles and 0 to 4 further
/// rules, so that neighbours differ in content and in size.
inline RuleFile generatedDocument(qint64 n) {
    RuleFile file = sampleDocument(int(n % 1'000'000));
    for (int extra = 0; extra < int(n % 5); ++extra) {
        const int base = 100 + extra * 10;
        AutomationRule added = rule(base, trigger(base + 1, {action(base + 2), action(base + 3)}));
        added.title = QStringLiteral("Extra %1.%2").arg(n).arg(extra);
        added.metadata.rootOrder = 300 + extra * 100;
        file.rules.push_back(added);
    }
    return file;
}

/// `count` rules of a common shape (about 2.4 KB each when written): a hotkey trigger with
/// its configuration and two or three actions that type a text; a third of them in groups.
inline RuleFile manyRulesDocument(int count) {
    RuleFile file;
    for (int g = 0; g < std::max(1, count / 50); ++g) {
        file.groups.push_back(group(1'000'000 + g, 100.0 * g));
    }
    for (int r = 0; r < count; ++r) {
        const int base = 10 * r + 10;
        RuleNode root = trigger(base + 1);
        root.instances.push_back({uuid(base + 2),
                                  RuleComponentKey(QStringLiteral("trigger.keyboard.hotkey")),
                                  {{{QStringLiteral("hotkey"),
                                     RuleComponentValue::dictionary(
                                         {{QStringLiteral("keyCode"), RuleComponentValue::integer(r % 120)},
                                          {QStringLiteral("modifiers"),
                                           RuleComponentValue::stringList({"command", "shift"})}})}}}});
        for (int a = 0; a < 2 + r % 2; ++a) {
            RuleNode step = action(base + 3 + 2 * a);
            step.instances.push_back({uuid(base + 4 + 2 * a),
                                      RuleComponentKey(QStringLiteral("action.keyboard.typeText")),
                                      {{{QStringLiteral("text"),
                                         RuleComponentValue::string(
                                             QStringLiteral("Meeting notes for {date}, step %1").arg(a))}}}});
            root.children.push_back(std::move(step));
        }
        AutomationRule added = rule(base, std::move(root));
        if (r % 3 == 0) {
            added.metadata.groupID = file.groups[std::size_t(r) % file.groups.size()].id;
            added.metadata.groupOrder = 100.0 * r;
        } else {
            added.metadata.rootOrder = 100.0 * r;
        }
        file.rules.push_back(std::move(added));
    }
    return file;
}

} // namespace mivo::test
