#include "ui/component_views/rule_component_instance_editor_view.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/variable_resolution.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/presentation/referenced_variables.h"
#include "platform/clock.h"
#include "shared/localization.h"
#include "ui/component_views/rule_component_unavailable_state_view.h"
#include "ui/component_views/rule_condition_parameter_bindings.h"
#include "ui/component_views/rule_picker_group_icon.h"
#include "ui/component_views/rule_script_trigger_snippet.h"
#include "ui/component_views/rule_special_action_editors.h"
#include "ui/controls/rule_variable_hints.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/controls/retire_later.h"

#include <QBoxLayout>
#include <QPointer>

namespace mivo {

namespace {

using Route = RuleInstanceEditorRoute;

const QString kConditionSymbol = QStringLiteral("arrow.triangle.branch");

std::optional<Route> specialRoute(const QString& key) {
    if (key == ActionKeys::feedbackShowTextOrImage) {
        return Route::showContentEditor;
    }
    if (key == ActionKeys::variableSetCustom) {
        return Route::setCustomVariableEditor;
    }
    if (key == ActionKeys::controlWaitUntil) {
        return Route::waitUntilEditor;
    }
    if (key == ActionKeys::controlStopRule || key == ActionKeys::controlEnableRule ||
        key == ActionKeys::controlDisableRule) {
        return Route::controlRuleEditor;
    }
    return std::nullopt;
}

/// The unavailable state with 12 points at the sides.
class UnavailableContent final : public RuleInstanceEditorContent {
public:
    UnavailableContent(const RuleComponentViewServices& services,
                       RuleComponentUnavailablePresentation presentation) {
        m_widget = new QWidget;
        auto* layout = new QHBoxLayout(m_widget);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(
            new RuleComponentUnavailableStateView(std::move(presentation), [links = services.links] {
                if (links.open) {
                    links.open(links.home);
                }
            }));
    }
    QWidget* widget() override { return m_widget; }
    void refresh() override {}

private:
    QWidget* m_widget;
};

/// A card whose sentence follows the instance, with a permission note that follows what the
/// instance needs.
class CardContent final : public RuleInstanceEditorContent {
public:
    struct Parts {
        RuleComponentInstanceItemConfiguration configuration;
        QWidget* inlineAccessory = nullptr;
        QWidget* trailingAccessory = nullptr;
        QWidget* description = nullptr;
        std::function<void()> rebuildDescription;
        /// The snippet box above the permission note, if any.
        std::optional<QString> snippet;
        /// What the note lists, read anew at each refresh; none for a card without a note.
        std::function<QList<RuleSystemPermissionRequirement>()> requirements;
    };

    CardContent(const RuleComponentViewServices& services, Parts parts)
        : m_services(services)
        , m_parts(std::move(parts)) {
        m_card = new RuleComponentInstanceItemView(m_parts.configuration, services.workspace, services.icons);
        m_card->setTitleInlineAccessory(m_parts.inlineAccessory);
        m_card->setTitleAccessory(m_parts.trailingAccessory);
        m_card->setDescription(m_parts.description);
        rebuildFooter();
    }
    QWidget* widget() override { return m_card; }
    RuleComponentInstanceItemView* card() const { return m_card; }
    void refresh() override {
        m_card->refresh();
        if (m_parts.rebuildDescription) {
            m_parts.rebuildDescription();
        }
        if (m_parts.requirements && m_parts.requirements() != m_requirements) {
            rebuildFooter();
        }
    }

private:
    void rebuildFooter() {
        m_requirements =
            m_parts.requirements ? m_parts.requirements() : QList<RuleSystemPermissionRequirement>{};
        if (!m_parts.snippet && !m_parts.requirements) {
            return;
        }
        auto* footer = new QWidget;
        auto* column = new QVBoxLayout(footer);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (m_parts.snippet) {
            column->addWidget(new RuleScriptTriggerSnippetView(*m_parts.snippet));
        }
        bool hasNote = false;
        if (m_parts.requirements) {
            if (QWidget* note = makePermissionFooter(m_services, m_requirements)) {
                column->addWidget(note);
                hasNote = true;
            }
        }
        // What comes first in the footer decides how far it rises.
        m_card->setFooter(footer, m_parts.snippet ? RuleScriptTriggerSnippetView::raise
                                  : hasNote       ? permissionFooterRaise
                                                  : 0);
    }

    const RuleComponentViewServices& m_services;
    Parts m_parts;
    RuleComponentInstanceItemView* m_card;
    QList<RuleSystemPermissionRequirement> m_requirements;
};

RuleComponentInlineDescriptionView*
makeSentence(const RuleComponentViewServices& services, RuleInstanceBinding instance,
             RuleComponentPresentationDescriptor presentation, ValueBinding<std::optional<QString>> picker,
             RuleVariableScope scope, RuleParameterValueBindingProvider valueBinding = {}) {
    RuleComponentInlineDescriptionView::Inputs inputs;
    inputs.instance = std::move(instance);
    inputs.presentation = std::move(presentation);
    inputs.pickerParameterID = std::move(picker);
    inputs.variableScope = std::move(scope);
    inputs.valueBinding = std::move(valueBinding);
    inputs.services = services.inlineControls;
    return new RuleComponentInlineDescriptionView(std::move(inputs));
}

} // namespace

QString routeName(RuleInstanceEditorRoute route) {
    switch (route) {
    case Route::conditionCard:
        return QStringLiteral("conditionCard");
    case Route::conditionVariableUnavailableCard:
        return QStringLiteral("conditionVariableUnavailableCard");
    case Route::unavailableState:
        return QStringLiteral("unavailableState");
    case Route::triggerCard:
        return QStringLiteral("triggerCard");
    case Route::actionCard:
        return QStringLiteral("actionCard");
    case Route::showContentEditor:
        return QStringLiteral("showContentEditor");
    case Route::setCustomVariableEditor:
        return QStringLiteral("setCustomVariableEditor");
    case Route::waitUntilEditor:
        return QStringLiteral("waitUntilEditor");
    case Route::controlRuleEditor:
        return QStringLiteral("controlRuleEditor");
    }
    return {};
}

RuleInstanceEditorDecision decideInstanceEditor(RuleNodeKind nodeKind, const RuleComponentInstance& instance,
                                                const RuleVariableScope& scope,
                                                const RuleComponentCatalog& catalog, const QDateTime& now) {
    RuleInstanceEditorDecision decision;
    if (nodeKind == RuleNodeKind::condition) {
        const RuleConditionPresentationState state =
            RuleConditionPresentationState::resolveInScope(instance, scope, now);
        if (const auto* configured = state.configured()) {
            decision.route = Route::conditionCard;
            decision.condition = *configured;
            return decision;
        }
        decision.unavailable = *state.unavailable();
        decision.unavailableVariable = variableReferenceFromConditionInstance(instance);
        decision.route =
            decision.unavailableVariable ? Route::conditionVariableUnavailableCard : Route::unavailableState;
        return decision;
    }
    const RuleComponentKind kind = ruleComponentKind(nodeKind);
    const RuleComponentSupportState support = catalog.supportState(kind, instance);
    if (const auto unavailable = support.unavailablePresentation(kind)) {
        decision.route = Route::unavailableState;
        decision.unavailable = *unavailable;
        return decision;
    }
    decision.definition = support.definition;
    if (nodeKind == RuleNodeKind::trigger) {
        decision.route = Route::triggerCard;
    } else {
        decision.route = specialRoute(instance.key.rawValue()).value_or(Route::actionCard);
    }
    return decision;
}

RuleComponentInstanceItemConfiguration componentCardConfiguration(const RuleComponentDefinition& definition,
                                                                  const QString& fallbackSymbol) {
    RuleComponentInstanceItemConfiguration configuration;
    configuration.title = localizedComponentTitle(definition);
    configuration.iconSystemName =
        RulePickerGroupIcon::systemImageName(definition, fallbackSymbol).value_or(fallbackSymbol);
    configuration.applicationBundleIdentifier = definition.pickerGroupBundleIdentifier;
    return configuration;
}

RuleComponentPresentationDescriptor componentCardDescriptor(const RuleComponentDefinition& definition) {
    RuleComponentPresentationDescriptor descriptor;
    descriptor.kind = definition.kind;
    descriptor.title = localizedComponentTitle(definition);
    descriptor.parameters = definition.parameters;
    descriptor.segments = summarySegments(definition);
    descriptor.requiredPermissions = definition.requiredPermissions;
    return descriptor;
}

RuleComponentInstanceEditorView::RuleComponentInstanceEditorView(const RuleComponentViewServices& services,
                                                                 RuleComponentInstanceEditorInputs inputs,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_inputs(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    refresh();
}

RuleComponentInstanceEditorView::~RuleComponentInstanceEditorView() = default;

void RuleComponentInstanceEditorView::setInputs(RuleComponentInstanceEditorInputs inputs) {
    const bool scopeChanged = !(inputs.variableScope == m_inputs.variableScope) ||
                              inputs.ruleID != m_inputs.ruleID || inputs.nodeKind != m_inputs.nodeKind;
    m_inputs = std::move(inputs);
    if (scopeChanged) {
        // The sentence and the special editors hold the scope and the rule: build them anew.
        retireContent();
    }
    refresh();
}

QWidget* RuleComponentInstanceEditorView::content() const {
    return m_content ? m_content->widget() : nullptr;
}

RuleComponentInstanceItemView* RuleComponentInstanceEditorView::card() const {
    return qobject_cast<RuleComponentInstanceItemView*>(content());
}

void RuleComponentInstanceEditorView::scheduleRefresh() {
    if (m_refreshScheduled) {
        return;
    }
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshScheduled = false;
            refresh();
        },
        Qt::QueuedConnection);
}

RuleInstanceBinding RuleComponentInstanceEditorView::instanceBinding() const {
    QPointer<RuleComponentInstanceEditorView> self(const_cast<RuleComponentInstanceEditorView*>(this));
    // The host's binding of this moment, so that a host that hands new bindings needs no rebuild.
    auto current = [self] {
        return self ? self->m_inputs.instance : RuleInstanceBinding{};
    };
    const RuleComponentInstance fallback = m_inputs.instance.get();
    return {[current, fallback] {
                const RuleInstanceBinding binding = current();
                return binding.get ? binding.get() : fallback;
            },
            [current, self](RuleComponentInstance next) {
                const RuleInstanceBinding binding = current();
                if (binding.set) {
                    binding.set(std::move(next));
                }
                // The view follows its own edits even when the host does not call `refresh`.
                if (self) {
                    self->scheduleRefresh();
                }
            }};
}

ValueBinding<std::optional<QString>> RuleComponentInstanceEditorView::pickerBinding() const {
    QPointer<const RuleComponentInstanceEditorView> self(this);
    return {[self]() -> std::optional<QString> {
                if (!self || !self->m_inputs.triggerPickerParameterID.get) {
                    return std::nullopt;
                }
                return self->m_inputs.triggerPickerParameterID.get();
            },
            [self](std::optional<QString> next) {
                if (self && self->m_inputs.triggerPickerParameterID.set) {
                    self->m_inputs.triggerPickerParameterID.set(std::move(next));
                }
            }};
}

void RuleComponentInstanceEditorView::refresh() {
    if (!m_services.catalog || !m_services.clock || !m_inputs.instance.get) {
        return;
    }
    const RuleComponentInstance instance = m_inputs.instance.get();
    RuleInstanceEditorDecision decision = decideInstanceEditor(
        m_inputs.nodeKind, instance, m_inputs.variableScope, *m_services.catalog, m_services.clock->now());
    if (m_content && decision == m_decision) {
        m_content->refresh();
        return;
    }
    m_decision = std::move(decision);
    rebuild();
}

void RuleComponentInstanceEditorView::retireContent() {
    // The content may be the caller: a write from one of its fields leads here. Its widget goes
    // on the next turn, and the content itself with it.
    std::unique_ptr<RuleInstanceEditorContent> content = std::move(m_content);
    QWidget* widget = content ? content->widget() : nullptr;
    if (!widget) {
        return;
    }
    retireLater(widget);
    if (dynamic_cast<QWidget*>(content.get()) == widget) {
        // A special editor is its own widget: the deferred deletion is its one owner from here.
        static_cast<void>(content.release());
        return;
    }
    // A card's content is a plain object beside its widget: it lives until the widget goes.
    QObject::connect(widget, &QObject::destroyed, [retired = std::shared_ptr(std::move(content))] {});
}

void RuleComponentInstanceEditorView::rebuild() {
    retireContent();
    ++m_builds;
    m_sentenceScope = RuleVariableScope{};
    const RuleInstanceBinding instance = instanceBinding();
    const ValueBinding<std::optional<QString>> picker = pickerBinding();
    const RuleComponentViewServices& services = m_services;
    const RuleInstanceEditorDecision& decision = m_decision;

    switch (decision.route) {
    case Route::unavailableState:
        m_content = std::make_unique<UnavailableContent>(services, *decision.unavailable);
        break;
    case Route::conditionVariableUnavailableCard: {
        CardContent::Parts parts;
        const QString title = localizedVariableTitle(*decision.unavailableVariable);
        parts.configuration.title = title;
        parts.configuration.iconSystemName = kConditionSymbol;
        parts.inlineAccessory =
            new RuleVariableHint(*services.clock, RuleVariableHintKind::unavailable,
                                 localizedAppStringWithBoldArguments(
                                     QStringLiteral("variable.unavailable-reference-help"),
                                     QStringLiteral("{variable} is unavailable. Replace or remove it."),
                                     {{QStringLiteral("variable"), title}}),
                                 11);
        parts.description =
            new RuleComponentUnavailableStateView(*decision.unavailable, [links = services.links] {
                if (links.open) {
                    links.open(links.home);
                }
            });
        m_content = std::make_unique<CardContent>(services, std::move(parts));
        break;
    }
    case Route::conditionCard: {
        const RuleConditionResolvedPresentation& condition = *decision.condition;
        CardContent::Parts parts;
        parts.configuration.title = condition.descriptor.title;
        parts.configuration.iconSystemName = kConditionSymbol;
        if (condition.availabilityHelp) {
            parts.inlineAccessory = new RuleVariableHint(*services.clock, RuleVariableHintKind::availability,
                                                         *condition.availabilityHelp, 11);
        }
        RuleConditionParameterBindings bindings{
            instance, defaultOperand(condition.variable.schema, services.clock->now()),
            environmentUndoGrouping(this)};
        m_sentenceScope = m_inputs.variableScope;
        auto* sentence = makeSentence(
            services, instance, condition.descriptor, picker, m_sentenceScope,
            [bindings](const RuleParameterDefinition& parameter) { return bindings.binding(parameter); });
        parts.description = sentence;
        parts.rebuildDescription = [sentence = QPointer(sentence)] {
            if (sentence) {
                sentence->rebuild();
            }
        };
        parts.requirements = [permissions = condition.descriptor.requiredPermissions] {
            return permissions;
        };
        m_content = std::make_unique<CardContent>(services, std::move(parts));
        break;
    }
    case Route::triggerCard:
    case Route::actionCard:
    case Route::showContentEditor:
    case Route::setCustomVariableEditor:
    case Route::waitUntilEditor:
    case Route::controlRuleEditor: {
        const RuleComponentDefinition& definition = *decision.definition;
        if (decision.route != Route::triggerCard && decision.route != Route::actionCard) {
            m_content = makeSpecialActionEditor(decision.route, {services, definition, m_inputs.ruleID,
                                                                 m_inputs.variableScope, instance, picker});
            if (m_content) {
                break;
            }
        }
        const bool isTrigger = decision.route == Route::triggerCard;
        CardContent::Parts parts;
        parts.configuration = componentCardConfiguration(
            definition, isTrigger ? QStringLiteral("bolt.fill") : QStringLiteral("arrow.up.right"));
        m_sentenceScope = isTrigger ? RuleVariableScope::empty() : m_inputs.variableScope;
        auto* sentence =
            makeSentence(services, instance, componentCardDescriptor(definition), picker, m_sentenceScope);
        parts.description = sentence;
        parts.rebuildDescription = [sentence = QPointer(sentence)] {
            if (sentence) {
                sentence->rebuild();
            }
        };
        if (isTrigger) {
            parts.snippet =
                scriptTriggerSnippet(definition.key.rawValue(), m_inputs.ruleID, services.programPath);
            if (parts.snippet) {
                parts.trailingAccessory =
                    new RuleScriptTriggerCopyButton(*parts.snippet, services.clipboard, *services.clock);
            }
            parts.requirements = [instance, definition] {
                return configuredPermissions(definition, instance.get().configuration.values);
            };
        } else {
            parts.requirements = [instance, definition, scope = m_inputs.variableScope] {
                return variableRequiredPermissions(&scope, definition, instance.get().configuration.values);
            };
        }
        m_content = std::make_unique<CardContent>(services, std::move(parts));
        break;
    }
    }
    if (m_content) {
        layout()->addWidget(m_content->widget());
    }
}

} // namespace mivo
