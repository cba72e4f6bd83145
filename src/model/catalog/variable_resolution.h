#pragma once

#include "model/definitions/rule_variable_definition.h"
#include "model/document/rule_node.h"
#include "model/variables/rule_variable_reference.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace mivo {

/// A copy of the instance that produces a trigger or action reference's variable: the instance
/// with the producer instance id in the node with the producer node id, when that node is of
/// the kind the source needs (trigger or action). None for a common reference, missing ids, a
/// missing root, or a node or instance that is gone.
std::optional<RuleComponentInstance> producerInstance(const RuleVariableReference& reference,
                                                      const RuleNode* root);

/// The definition a reference names in the rule under `root`: a common variable by key, or an
/// output its producer still offers (the index's definition; a custom variable's own one).
/// None whenever anything does not match.
std::optional<RuleVariableDefinition> resolveDefinition(const RuleVariableReference& reference,
                                                        const RuleNode* root);

/// The localised title of a built-in variable with the reference's key; the key itself for a
/// key no index knows (custom variables included).
QString localizedVariableTitle(const RuleVariableReference& reference);

using RuleTitleNumbering = std::function<QString(int number, const QString& title)>;

/// The titles with each title that occurs more than once (compared exactly) replaced by
/// `format` of its occurrence number, counted from 1 per title, and the title.
QStringList numberRepeatedTitles(const QStringList& titles, const RuleTitleNumbering& format);
/// "Trigger #{number} - {title}" in the current language.
QString triggerContextTitle(int number, const QString& title);
/// "{title} #{number}" in the current language.
QString actionContextTitle(int number, const QString& title);
QStringList numberRepeatedTriggerTitles(const QStringList& titles);
QStringList numberRepeatedActionTitles(const QStringList& titles);

} // namespace mivo
