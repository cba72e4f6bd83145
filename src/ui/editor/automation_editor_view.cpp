#include "ui/editor/automation_editor_view.h"

#include "engine/status/rule_execution_status_store.h"
#include "store/rule_store.h"
#include "ui/editor/automation_editor_header.h"
#include "ui/editor/automation_editor_key_monitor.h"
#include "ui/editor/flow/rule_flow_editor_view.h"
#include "ui/editor/rule_title_field.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "widgets/environment/ui_environment.h"

#include <QPainter>
#include <utility>

namespace mivo {

AutomationEditorView::AutomationEditorView(Services services, const QUuid& ruleID, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_ruleID(ruleID) {
    // The canvas and the drawer hold values of their own: they take the new one from here.
    UiEnvironment::onChange(*this, [this] { refresh(); });
    RuleStore& store = m_services.store;
    m_state = new AutomationEditorState(
        AutomationEditorState::Services{
            [this] { return rule(); }, [this](AutomationRule edited) { setRule(edited); },
            [this] { return m_services.store.validation().result(m_ruleID); }, m_services.statusStore,
            store.undo(), m_services.catalog, m_services.analytics},
        this);

    m_header = new AutomationEditorHeader(
        AutomationEditorHeader::Services{
            m_services.analytics, store.persistence(),
            RuleExecutionStatusButton::Services{m_services.statusStore, m_services.logWindow,
                                                m_services.analytics, m_services.clock,
                                                m_services.openLogWindow}},
        AutomationEditorHeader::Actions{[this] { return rule(); },
                                        [this](AutomationRule edited) { setRule(edited); },
                                        [this] { return m_services.store.undo().canUndo(m_ruleID); },
                                        [this] { return m_services.store.undo().canRedo(m_ruleID); },
                                        [this] { m_services.store.undoRuleEdit(m_ruleID); },
                                        [this] { m_services.store.redoRuleEdit(m_ruleID); },
                                        [this](const QString& title) {
                                            m_services.store.renameRule(m_ruleID, title);
                                        }},
        this);
    m_textUndoGrouping = m_state->textUndoGrouping();
    m_header->setUndoGrouping(m_textUndoGrouping);

    m_flow = new RuleFlowEditorView(
        RuleFlowEditorView::Services{m_services.analytics, m_services.clock, m_services.settings,
                                     &m_services.logWindow, m_services.flowMeasurements,
                                     &m_services.statusStore},
        RuleFlowEditorView::Inputs{
            [this] { return rule(); }, [this] { return m_state->selectedNodeID(); },
            [this](std::optional<QUuid> nodeID) { m_state->writeSelectionFromCanvas(nodeID); },
            [this](AutomationRule edited) { setRule(std::move(edited)); },
            [this] { return m_state->isDrawerOpen(); },
            [this] { return m_services.store.validation().result(m_ruleID); },
            [this] { return ruleTitles(); }, [this](const QUuid& nodeID) { selectValidationIssue(nodeID); },
            [this](QUuid executionID) {
                return m_services.cancelExecution(executionID);
            }},
        this);

    AutomationEditorDrawerBindings bindings{
        [this](RuleNode node) { m_state->writeDrawerNode(std::move(node)); },
        [this](RuleNodeEditorRoute route) { m_state->setNodeEditorRoute(std::move(route)); },
        [this](std::optional<QString> parameterID) {
            m_state->setTriggerPickerParameterID(std::move(parameterID));
        },
        [this] {
            m_state->closeComponentEditor(QStringLiteral("click"));
        }};
    AutomationEditorDrawerContent* content = nullptr;
    if (m_services.makeDrawer) {
        content = m_services.makeDrawer(bindings, nullptr);
    } else {
        RuleNodeEditorServices drawerServices{&m_services.catalog, &m_services.analytics, &m_services.clock};
        if (m_services.nodeEditorViews) {
            drawerServices = m_services.nodeEditorViews(std::move(drawerServices));
        }
        content = new AutomationEditorNodeDrawer(bindings, std::move(drawerServices));
    }
    m_drawer = new AutomationEditorDrawerFrame(content, this);

    // Title focus is shared: the field reports it, the pane takes it away.
    connect(m_header->titleField(), &RuleTitleField::focusedChanged, m_state,
            &AutomationEditorState::setRuleTitleFocused);
    connect(m_state, &AutomationEditorState::ruleTitleFocusChanged, this, [this](bool focused) {
        if (!focused && m_header->titleField()->isFocused()) {
            m_header->titleField()->setFocused(false);
        }
    });
    connect(m_flow, &RuleFlowEditorView::canvasPressed, this,
            [this] { m_state->setRuleTitleFocused(false); });

    m_header->keyMonitor().setCloseTopLayer([this] { m_state->closeTopLayer(); });
    connect(m_state, &AutomationEditorState::changed, this, &AutomationEditorView::refresh);
    connect(&store, &RuleStore::changed, this, [this] {
        // A copy: what the slot calls may announce changes of its own.
        const RuleStore::ChangeScope scope = m_services.store.changeScope();
        if (scope.undoOnly) {
            // The undo coordinator's own notice refreshes the pane.
            return;
        }
        followRuleTitles(scope.ruleOnly);
        m_state->refreshRule();
        refresh();
    });
    connect(&store.undo(), &RuleUndoCoordinator::changed, this, &AutomationEditorView::refresh);
    connect(&m_services.statusStore, &RuleExecutionStatusStore::changed, this,
            [this](RuleExecutionStatusStore::Field field) {
                // Runs reach this pane only through the canvas snapshot (the header's status
                // button and the canvas's inspection follow the store themselves): while the rule
                // is neither hovered nor inspected there is none before or after, and a run's
                // progress changes nothing here. What is inspected decides what Escape does.
                const bool hadSnapshot = m_canvasSnapshot != nullptr;
                updateSnapshot();
                if (hadSnapshot || m_canvasSnapshot || field == RuleExecutionStatusStore::Field::inspection ||
                    field == RuleExecutionStatusStore::Field::triggerFailures) {
                    refresh();
                }
            });

    updateSnapshot();
    refresh();
}

const UuidHash<QString>& AutomationEditorView::ruleTitles() const {
    if (!m_ruleTitles) {
        UuidHash<QString> titles;
        titles.reserve(qsizetype(m_services.store.rules().size()));
        for (const AutomationRule& stored : m_services.store.rules()) {
            titles.insert(stored.id, stored.title);
        }
        m_ruleTitles = std::move(titles);
    }
    return *m_ruleTitles;
}

void AutomationEditorView::followRuleTitles(const std::optional<QUuid>& onlyRuleID) {
    if (!m_ruleTitles) {
        return;
    }
    const AutomationRule* rule = onlyRuleID ? m_services.store.findRule(*onlyRuleID) : nullptr;
    if (!rule || !m_ruleTitles->contains(rule->id)) {
        // Rules came or went, or any of them changed: read them all again when next asked.
        m_ruleTitles.reset();
        return;
    }
    if (m_ruleTitles->value(rule->id) != rule->title) {
        m_ruleTitles->insert(rule->id, rule->title);
    }
}

AutomationEditorView::~AutomationEditorView() {
    // The header's title commits an edit as it goes; it must not reach a half-destroyed pane.
    delete std::exchange(m_header, nullptr);
}

AutomationRule AutomationEditorView::rule() const {
    if (const auto binding = m_services.store.ruleBinding(m_ruleID)) {
        return binding->get();
    }
    AutomationRule missing;
    missing.id = m_ruleID;
    return missing;
}

void AutomationEditorView::setRule(AutomationRule edited) {
    if (const auto binding = m_services.store.ruleBinding(m_ruleID)) {
        binding->set(std::move(edited));
    }
}

void AutomationEditorView::setRuleID(const QUuid& ruleID) {
    if (ruleID == m_ruleID) {
        return;
    }
    m_ruleID = ruleID;
    m_state->refreshRule();
    updateSnapshot();
    refresh();
}

void AutomationEditorView::selectValidationIssue(const QUuid& nodeID) {
    m_state->selectValidationIssue(nodeID);
}

void AutomationEditorView::refresh() {
    if (m_refreshing || !m_header) {
        return;
    }
    m_refreshing = true;
    const bool valid = m_state->validationResult().isValid();
    m_header->refresh();
    m_header->setInspectionAvailable(valid);
    m_header->keyMonitor().setEscapeActive(m_state->isEscapeMonitorActive());
    updateEnvironment();
    m_flow->refresh();
    updateDrawer();
    layoutChildren();
    m_refreshing = false;
}

void AutomationEditorView::updateSnapshot() {
    m_snapshotValidity = m_services.store.validation().result(m_ruleID).isValid();
    std::optional<RuleExecutionCanvasSnapshot> snapshot;
    if (m_snapshotValidity) {
        snapshot = m_services.statusStore.canvasSnapshot(m_ruleID);
    }
    m_canvasSnapshot = snapshot ? std::make_shared<const RuleExecutionCanvasSnapshot>(*snapshot) : nullptr;
}

void AutomationEditorView::updateEnvironment() {
    if (m_state->validationResult().isValid() != m_snapshotValidity) {
        updateSnapshot();
    }
    const AutomationRule current = rule();
    UiEnvironment::set(*this, UiEnvironment::of(this).with<RuleTextUndoGroupingKey>(m_textUndoGrouping));
    const UiEnvironment base = UiEnvironment::of(this);
    const auto root = std::make_shared<const RuleNode>(current.ruleData);
    UiEnvironment::set(
        *m_flow, base.withRuleFlowRootNode(root)
                     .withRuleExecutionItemStatusSnapshot(
                         m_canvasSnapshot ? std::optional(m_canvasSnapshot->itemStatuses) : std::nullopt)
                     .withRuleExecutionCanvasSnapshot(m_canvasSnapshot)
                     .withRuleNodeEditorDismissalGeneration(m_state->nodeEditorDismissalGeneration()));
    UiEnvironment::set(*m_drawer, base.withRuleFlowRootNode(root).withRuleNodeEditorDismissalGeneration(
                                      m_state->nodeEditorDismissalGeneration()));
}

void AutomationEditorView::updateDrawer() {
    const AutomationRule current = rule();
    AutomationEditorDrawerInputs inputs;
    inputs.ruleID = current.id;
    inputs.item = m_state->drawerNode();
    inputs.variableScope = m_state->drawerVariableScope();
    inputs.route = m_state->nodeEditorRoute();
    inputs.triggerPickerParameterID = m_state->triggerPickerParameterID();
    m_drawer->content()->setInputs(inputs);
    m_drawer->setOpen(m_state->isDrawerOpen());
}

void AutomationEditorView::layoutChildren() {
    // The header keeps the whole width whether the drawer is open or not, so none of its
    // controls moves when the drawer comes or goes; the drawer opens under it.
    m_header->setGeometry(0, 0, width(), AutomationEditorHeader::kHeight);
    const QRect below(0, AutomationEditorHeader::kHeight, width(),
                      std::max(0, height() - AutomationEditorHeader::kHeight));
    m_flow->setGeometry(below);
    m_header->raise();
    m_drawer->place(below);
    m_drawer->raise();
}

void AutomationEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_header) {
        layoutChildren();
    }
}

void AutomationEditorView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_header) {
        m_header->updateLeadingPadding();
    }
}

void AutomationEditorView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.canvasBackground);
    QColor line = palette.divider;
    line.setAlphaF(line.alphaF() * 0.7);
    painter.fillRect(QRect(0, 0, width(), 1), line);
}

} // namespace mivo
