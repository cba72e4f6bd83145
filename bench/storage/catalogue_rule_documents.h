#pragma once

#include "model/catalog/rule_component_catalog.h"
#include "model/document/rule_file.h"
#include "platform/sim/simulated_platform.h"

#include <QList>
#include <QString>

namespace mivo {

/// Rules files as the application writes them: every trigger and every action of the built-in
/// catalogue in turn, each with the configuration a new instance of it gets, and conditions on
/// the common variables made the way the node editor makes them. The same arguments always
/// give the same document.
///
/// Each rule has a trigger node (two triggers in one rule of five), a condition node testing
/// one or two variables, and two to five action nodes of one or two actions each, the later
/// ones nested below the earlier; one rule in four is disabled, a third are in groups of about
/// fifty, and some titles hold non-ASCII text, quotes and line breaks.
class CatalogueRuleDocuments final {
public:
    /// The built-in catalogue of a simulated desktop. Needs the application object.
    CatalogueRuleDocuments();

    /// `ruleCount` rules; documents of different `variant`s differ in one rule's title only, as
    /// two saves after an edit do.
    RuleFile document(int ruleCount, int variant = 0) const;
    /// The `n`th rule of every document, without its group.
    AutomationRule rule(quint32 n) const;

    const RuleComponentCatalog& catalog() const { return m_catalog; }
    qsizetype triggerKinds() const { return m_triggers.size(); }
    qsizetype actionKinds() const { return m_actions.size(); }
    qsizetype variableKinds() const { return m_conditions.size(); }

private:
    RuleComponentInstance trigger(quint32 rule, quint32 part, quint32 n) const;
    RuleComponentInstance action(quint32 rule, quint32 part, quint32 n) const;
    RuleComponentInstance condition(quint32 rule, quint32 part, quint32 n) const;

    SimulatedPlatform m_platform;
    RuleComponentCatalog m_catalog;
    QList<RuleComponentInstance> m_triggers;
    QList<RuleComponentInstance> m_actions;
    QList<RuleComponentInstance> m_conditions;
};

} // namespace mivo
