#include "ui/editor/automation_editor_header.h"

#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "ui/editor/automation_editor_key_monitor.h"
#include "ui/editor/rule_title_field.h"
#include "ui/run_cards/rule_behavior_menu.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/header_control_divider.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QMoveEvent>
#include <algorithm>

namespace mivo {

namespace {

QString behaviorValue(RuleStartBehavior behavior) {
    return behavior == RuleStartBehavior::runAutomatically ? QStringLiteral("run_automatically")
                                                           : QStringLiteral("ask_before_running");
}

QString behaviorValue(RuleNotificationBehavior behavior) {
    return behavior == RuleNotificationBehavior::showNotifications ? QStringLiteral("show_notifications")
                                                                   : QStringLiteral("stay_silent");
}

AutomationIconButtonConfiguration headerIconButton(const QString& symbol, const QString& help, bool enabled,
                                                   const AppPalette& palette, std::function<void()> action) {
    AutomationIconButtonConfiguration configuration;
    configuration.systemName = symbol;
    configuration.help = help;
    configuration.isEnabled = enabled;
    configuration.action = std::move(action);
    configuration.iconSize = 13;
    configuration.buttonSize = 24;
    configuration.usesSystemHelp = true;
    if (!enabled) {
        QColor disabled = palette.secondaryText;
        disabled.setAlphaF(disabled.alphaF() * 0.4);
        configuration.disabledForeground = disabled;
    }
    return configuration;
}

} // namespace

SaveStatusLabel::SaveStatusLabel(QWidget* parent)
    : QLabel(parent) {
    UiEnvironment::onChange(*this, [this] { applyColor(); });
    setFont(systemFont(12));
    setFixedHeight(24);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    // The text sits 1.25 points lower than the row's centre.
    setContentsMargins(0, 1, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(RulePersistenceCoordinator::Status::idle());
}

QString SaveStatusLabel::textFor(const RulePersistenceCoordinator::Status& status) {
    using Kind = RulePersistenceCoordinator::Status::Kind;
    switch (status.kind) {
    case Kind::idle:
        return {};
    case Kind::saving:
        return QStringLiteral("Saving...");
    case Kind::saved:
        return QStringLiteral("Saved");
    case Kind::failed:
        return QStringLiteral("Save failed");
    }
    return {};
}

int SaveStatusLabel::widestWidth() const {
    using Status = RulePersistenceCoordinator::Status;
    int widest = 0;
    for (const Status& status : {Status::saving(), Status::saved(), Status::failed(QString())}) {
        // As the label measures its text.
        widest = std::max(
            widest,
            fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, textFor(status)).width());
    }
    const QMargins margins = contentsMargins();
    return widest + margins.left() + margins.right() + 2 * margin();
}

void SaveStatusLabel::setStatus(const RulePersistenceCoordinator::Status& status) {
    m_status = status;
    setText(textFor(status));
    setVisible(status.kind != RulePersistenceCoordinator::Status::Kind::idle);
    applyColor();
}

void SaveStatusLabel::applyColor() {
    const AppPalette palette = appPaletteOf(this);
    QPalette colors = this->palette();
    colors.setColor(QPalette::WindowText, m_status.kind == RulePersistenceCoordinator::Status::Kind::failed
                                              ? palette.dangerForeground
                                              : palette.secondaryText);
    setPalette(colors);
}

RuleEnabledControl::RuleEnabledControl(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(appUIText(QStringLiteral("Enabled")), this))
    , m_switch(new ToggleSwitch(ToggleSwitchMetrics::ControlSize::small, this)) {
    m_label->setFont(systemFont(13.5));
    m_label->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 4, 0);
    row->setSpacing(5);
    row->addWidget(m_label);
    row->addWidget(m_switch);
    setFixedHeight(38);
    connect(m_switch, &ToggleSwitch::toggled, this, &RuleEnabledControl::enabledRequested);
    setEnabledValue(false);
    applyLabelColor();
    UiEnvironment::onChange(*this, [this] { applyLabelColor(); });
}

void RuleEnabledControl::setEnabledValue(bool enabled) {
    m_switch->setOn(enabled);
    const QString tip = enabled ? appUIText(QStringLiteral("Rule is enabled."))
                                : appUIText(QStringLiteral("Rule is disabled."));
    setToolTip(tip);
    m_switch->setToolTip(tip);
}

void RuleEnabledControl::setShowsLabel(bool shows) { m_label->setVisible(shows); }

bool RuleEnabledControl::showsLabel() const { return !m_label->isHidden(); }

void RuleEnabledControl::applyLabelColor() {
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, appPaletteOf(this).primaryText);
    m_label->setPalette(colors);
}

AutomationEditorHeader::AutomationEditorHeader(Services services, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_actions(std::move(actions)) {
    UiEnvironment::onChange(*this, [this] { updateUndoButtons(); });
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(9);
    m_row->setContentsMargins(minimumLeadingPadding, 4, 16, 6);

    m_titleField = new RuleTitleField(m_services.analytics, m_actions.renameRuleTitle, this);
    m_enabledControl = new RuleEnabledControl(this);
    connect(m_enabledControl, &RuleEnabledControl::enabledRequested, this,
            &AutomationEditorHeader::setRuleEnabled);
    m_behaviorMenu = new RuleBehaviorMenu(
        ValueBinding<RuleStartBehavior>{[this] { return m_actions.rule().startBehavior; },
                                        [this](RuleStartBehavior value) {
                                            setStartBehavior(value);
                                        }},
        ValueBinding<RuleNotificationBehavior>{[this] { return m_actions.rule().notificationBehavior; },
                                               [this](RuleNotificationBehavior value) {
                                                   setNotificationBehavior(value);
                                               }},
        238, false, this);
    const AppPalette palette = appPaletteOf(this);
    m_undoButton = new AutomationIconButton(
        headerIconButton(QStringLiteral("arrow.uturn.backward"), appUIText(QStringLiteral("Undo (Ctrl+Z)")),
                         false, palette, [this] { undo(QStringLiteral("click")); }),
        this);
    m_redoButton =
        new AutomationIconButton(headerIconButton(QStringLiteral("arrow.uturn.forward"),
                                                  appUIText(QStringLiteral("Redo (Ctrl+Shift+Z)")), false,
                                                  palette, [this] { redo(QStringLiteral("click")); }),
                                 this);
    m_saveStatus = new SaveStatusLabel(this);

    m_row->addWidget(m_titleField);
    m_row->addWidget(new HeaderControlDivider(this));
    m_row->addWidget(m_enabledControl);
    m_row->addWidget(new HeaderControlDivider(this));
    m_row->addWidget(m_behaviorMenu);
    m_row->addWidget(new HeaderControlDivider(this));
    auto* history = new QHBoxLayout;
    history->setSpacing(3);
    history->addWidget(m_undoButton);
    history->addWidget(m_redoButton);
    m_row->addLayout(history);
    m_row->addWidget(m_saveStatus);
    m_row->addSpacing(16);
    m_row->addStretch(1);

    m_saveStatus->setStatus(m_services.persistence.status());
    connect(&m_services.persistence, &RulePersistenceCoordinator::statusChanged, this,
            [this] { m_saveStatus->setStatus(m_services.persistence.status()); });

    m_keyMonitor = std::make_unique<AutomationEditorKeyMonitor>(*this);
    m_keyMonitor->setUndoActions(AutomationEditorKeyMonitor::UndoActions{
        [this] { return m_actions.canUndo(); }, [this] { return m_actions.canRedo(); },
        [this] { undo(QStringLiteral("keyboard_shortcut")); },
        [this] {
            redo(QStringLiteral("keyboard_shortcut"));
        }});
    refresh();
}

AutomationEditorHeader::~AutomationEditorHeader() = default;

int AutomationEditorHeader::leadingPadding(int x) {
    return std::max(minimumWindowLeading - x, minimumLeadingPadding);
}

void AutomationEditorHeader::refresh() {
    const AutomationRule rule = m_actions.rule();
    m_titleField->setRule(rule.id, rule.title);
    m_enabledControl->setEnabledValue(rule.isEnabled);
    m_behaviorMenu->refresh();
    updateUndoButtons();
    if (!m_statusButton || rule.id != m_ruleID) {
        // A new rule gets a new button with fresh state.
        auto* button = new RuleExecutionStatusButton(rule.id, m_services.statusButton, this);
        button->setInspectionAvailable(m_isInspectionAvailable);
        if (m_statusButton) {
            delete m_row->replaceWidget(m_statusButton, button);
            delete m_statusButton;
        } else {
            m_row->addWidget(button);
        }
        m_statusButton = button;
    }
    m_ruleID = rule.id;
}

void AutomationEditorHeader::updateUndoButtons() {
    const AppPalette palette = appPaletteOf(this);
    m_undoButton->setConfiguration(
        headerIconButton(QStringLiteral("arrow.uturn.backward"), appUIText(QStringLiteral("Undo (Ctrl+Z)")),
                         m_actions.canUndo(), palette, [this] { undo(QStringLiteral("click")); }));
    m_redoButton->setConfiguration(headerIconButton(
        QStringLiteral("arrow.uturn.forward"), appUIText(QStringLiteral("Redo (Ctrl+Shift+Z)")),
        m_actions.canRedo(), palette, [this] { redo(QStringLiteral("click")); }));
}

void AutomationEditorHeader::updateControlLabels() {
    // The row's narrowest form with the caption, from its narrowest form as it stands: the run
    // status shrinks to its symbol, the other controls keep their widths. Whether the caption
    // fits depends on the header's width alone: the save status and the run status come and go
    // with edits and runs, so room is kept for the widest save status and the run status's symbol
    // whether they show or not, and neither moves the controls before it when it comes.
    const int spacing = m_row->spacing();
    const auto laidOut = [spacing](const QWidget* widget) {
        return widget && !widget->isHidden() ? widget->minimumSizeHint().width() + spacing : 0;
    };
    const int caption = m_enabledControl->label()->sizeHint().width() + m_enabledControl->layout()->spacing();
    const int kept =
        m_saveStatus->widestWidth() + spacing + RuleExecutionStatusButton::narrowestWidth + spacing;
    const int narrowest = m_row->minimumSize().width() - (m_enabledControl->showsLabel() ? caption : 0) -
                          laidOut(m_saveStatus) - laidOut(m_statusButton) + kept;
    m_enabledControl->setShowsLabel(narrowest + caption <= width());
}

void AutomationEditorHeader::setInspectionAvailable(bool available) {
    m_isInspectionAvailable = available;
    if (m_statusButton) {
        m_statusButton->setInspectionAvailable(available);
    }
}

void AutomationEditorHeader::setUndoGrouping(RuleTextUndoGroupingAction grouping) {
    m_titleField->setUndoGrouping(std::move(grouping));
}

void AutomationEditorHeader::track(AnalyticsEvent event, TelemetryProperties properties) {
    properties.insert(QStringLiteral("rule_id"), uuidText(m_actions.rule().id));
    m_services.analytics.track(event, std::move(properties));
}

void AutomationEditorHeader::setRuleEnabled(bool enabled) {
    track(enabled ? AnalyticsEvent::canvasClickEnableRule : AnalyticsEvent::canvasClickDisableRule);
    AutomationRule rule = m_actions.rule();
    if (rule.isEnabled == enabled) {
        return;
    }
    rule.isEnabled = enabled;
    m_actions.setRule(std::move(rule));
    track(enabled ? AnalyticsEvent::ruleEnabled : AnalyticsEvent::ruleDisabled);
    refresh();
}

void AutomationEditorHeader::setStartBehavior(RuleStartBehavior behavior) {
    track(AnalyticsEvent::canvasSelectRuleBehavior,
          {{QStringLiteral("behavior_type"), QStringLiteral("start")},
           {QStringLiteral("behavior_value"), behaviorValue(behavior)}});
    AutomationRule rule = m_actions.rule();
    if (rule.startBehavior == behavior) {
        return;
    }
    rule.startBehavior = behavior;
    m_actions.setRule(std::move(rule));
}

void AutomationEditorHeader::setNotificationBehavior(RuleNotificationBehavior behavior) {
    track(AnalyticsEvent::canvasSelectRuleBehavior,
          {{QStringLiteral("behavior_type"), QStringLiteral("notification")},
           {QStringLiteral("behavior_value"), behaviorValue(behavior)}});
    AutomationRule rule = m_actions.rule();
    if (rule.notificationBehavior == behavior) {
        return;
    }
    rule.notificationBehavior = behavior;
    m_actions.setRule(std::move(rule));
}

void AutomationEditorHeader::undo(const QString& inputMethod) {
    track(AnalyticsEvent::canvasUndo, {{QStringLiteral("input_method"), inputMethod}});
    m_actions.undo();
}

void AutomationEditorHeader::redo(const QString& inputMethod) {
    track(AnalyticsEvent::canvasRedo, {{QStringLiteral("input_method"), inputMethod}});
    m_actions.redo();
}

void AutomationEditorHeader::updateLeadingPadding() {
    const int x = window() == this ? 0 : mapTo(window(), QPoint(0, 0)).x();
    QMargins margins = m_row->contentsMargins();
    const int padding = leadingPadding(x);
    if (margins.left() != padding) {
        margins.setLeft(padding);
        m_row->setContentsMargins(margins);
    }
}

void AutomationEditorHeader::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updateLeadingPadding();
}

void AutomationEditorHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLeadingPadding();
    updateControlLabels();
}

bool AutomationEditorHeader::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        // A control grew or shrank (the save status, the run status coming or going).
        updateControlLabels();
    }
    return handled;
}

void AutomationEditorHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLeadingPadding();
}

} // namespace mivo
