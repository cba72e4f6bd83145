#pragma once

#include "model/definitions/rule_component_support_state.h"
#include "model/document/rule_enumerations.h"
#include "model/presentation/condition_presentation.h"
#include "ui/component_views/rule_component_instance_item_view.h"
#include "ui/component_views/rule_component_view_services.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"

#include <QDateTime>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

/// What the instance editor shows for an instance.
enum class RuleInstanceEditorRoute {
    /// The condition's sentence in a card.
    conditionCard,
    /// A condition whose variable is gone but still named: a card titled with the variable.
    conditionVariableUnavailableCard,
    /// Only the unavailable state (an unknown, unsupported or deprecated component, or a condition
    /// that names no variable).
    unavailableState,
    triggerCard,
    actionCard,
    showContentEditor,
    setCustomVariableEditor,
    waitUntilEditor,
    controlRuleEditor,
};

QString routeName(RuleInstanceEditorRoute route);

/// The decision and what the chosen view is made from.
struct RuleInstanceEditorDecision {
    RuleInstanceEditorRoute route = RuleInstanceEditorRoute::unavailableState;
    /// Every route but the condition ones and the unavailable state.
    std::optional<RuleComponentDefinition> definition;
    std::optional<RuleComponentUnavailablePresentation> unavailable;
    std::optional<RuleConditionResolvedPresentation> condition;
    /// The variable named by a condition whose variable is unavailable.
    std::optional<RuleVariableReference> unavailableVariable;

    friend bool operator==(const RuleInstanceEditorDecision&, const RuleInstanceEditorDecision&) = default;
};

/// Chooses the view of an instance in a node of `nodeKind`: a condition node always takes the
/// condition path (whatever the key); otherwise a component the catalogue cannot show gets the
/// unavailable state, and a supported one its card, or, in an action node, the special editor
/// of its key. `now` dates the default operands of conditions.
RuleInstanceEditorDecision decideInstanceEditor(RuleNodeKind nodeKind, const RuleComponentInstance& instance,
                                                const RuleVariableScope& scope,
                                                const RuleComponentCatalog& catalog, const QDateTime& now);

/// The title, icon and application of a trigger or action card: the localised component title,
/// the picker group's symbol (else "bolt.fill" for a trigger, "arrow.up.right" for an action),
/// the definition's application. `fallback` overrides the symbol fallback.
RuleComponentInstanceItemConfiguration componentCardConfiguration(const RuleComponentDefinition& definition,
                                                                  const QString& fallbackSymbol);
/// The sentence of a trigger or action card: the definition's kind, localised title, parameters,
/// summary segments and permissions.
RuleComponentPresentationDescriptor componentCardDescriptor(const RuleComponentDefinition& definition);

/// Whatever an editor hosts: the rule, the node kind, the variables in scope and the two
/// bindings it edits through.
struct RuleComponentInstanceEditorInputs {
    std::optional<QUuid> ruleID;
    RuleNodeKind nodeKind = RuleNodeKind::action;
    RuleVariableScope variableScope;
    RuleInstanceBinding instance;
    ValueBinding<std::optional<QString>> triggerPickerParameterID;
};

/// A view made for one decision that follows the instance until the decision changes.
class RuleInstanceEditorContent {
public:
    virtual ~RuleInstanceEditorContent() = default;
    virtual QWidget* widget() = 0;
    /// The instance changed (or may have): show it.
    virtual void refresh() = 0;
};

/// The editor of one component instance inside the node editor: the card or special editor that
/// `decideInstanceEditor` chooses. It keeps no value: edits go through the bindings, and
/// `refresh` (which the host calls after the instance changed) decides again; the view is built
/// anew only when the decision changed, so controls keep their focus while the user edits.
class RuleComponentInstanceEditorView final : public QWidget {
    Q_OBJECT
public:
    RuleComponentInstanceEditorView(const RuleComponentViewServices& services,
                                    RuleComponentInstanceEditorInputs inputs, QWidget* parent = nullptr);
    ~RuleComponentInstanceEditorView() override;

    /// New values from the host; decides again.
    void setInputs(RuleComponentInstanceEditorInputs inputs);
    const RuleComponentInstanceEditorInputs& inputs() const { return m_inputs; }
    void refresh();

    const RuleInstanceEditorDecision& decision() const { return m_decision; }
    RuleInstanceEditorRoute route() const { return m_decision.route; }
    /// The card or special editor shown.
    QWidget* content() const;
    /// The card, for the routes that show one in the editor itself (not the special editors'
    /// own cards), else nullptr.
    RuleComponentInstanceItemView* card() const;
    /// The scope the card's sentence was given (the empty one for triggers).
    const RuleVariableScope& sentenceScope() const { return m_sentenceScope; }
    /// How many times a view was built.
    int builds() const { return m_builds; }

private:
    void rebuild();
    /// Decides again on the next turn of the event loop (once for any number of calls).
    void scheduleRefresh();
    /// Bindings that read and write through the host's current bindings.
    RuleInstanceBinding instanceBinding() const;
    void retireContent();
    ValueBinding<std::optional<QString>> pickerBinding() const;

    RuleComponentViewServices m_services;
    RuleComponentInstanceEditorInputs m_inputs;
    RuleInstanceEditorDecision m_decision;
    RuleVariableScope m_sentenceScope;
    std::unique_ptr<RuleInstanceEditorContent> m_content;
    int m_builds = 0;
    bool m_refreshScheduled = false;
};

} // namespace mivo
