#include "ui/workspace/workspace_view.h"

#include "store/rule_store.h"
#include "ui/editor/automation_editor_key_monitor.h"
#include "ui/settings/settings_screen_view.h"
#include "ui/settings/settings_sidebar_view.h"
#include "ui/sidebar/automations_sidebar.h"
#include "ui/sidebar/sidebar_header_footer.h"
#include "ui/workspace/automation_empty_state_view.h"
#include "ui/workspace/rules_file_unreadable_view.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>

namespace mivo {
namespace {

/// Leaves or takes part in the interaction: a layer not shown takes no clicks and holds no
/// focus.
void setLayerInteractive(QWidget& layer, bool interactive) {
    layer.setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    if (!interactive) {
        if (QWidget* focus = QApplication::focusWidget(); focus && layer.isAncestorOf(focus)) {
            focus->clearFocus();
        }
    }
}

const char* const kSuspendedByFade = "mivoSuspendedByFade";

/// Qt paints no graphics effect inside another (the inner one finds the device taken and
/// paints nothing but warnings): while a layer or sidebar fades, the effects below it (button
/// shadows, the help tip's own fade) are off, and they come back with the fade's end.
void suspendNestedEffects(QWidget& widget, bool suspended) {
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        QGraphicsEffect* inner = child->graphicsEffect();
        if (!inner) {
            continue;
        }
        if (suspended && inner->isEnabled()) {
            inner->setEnabled(false);
            inner->setProperty(kSuspendedByFade, true);
        } else if (!suspended && inner->property(kSuspendedByFade).toBool()) {
            inner->setProperty(kSuspendedByFade, QVariant());
            inner->setEnabled(true);
        }
    }
}

void setOpacity(QWidget& widget, std::optional<qreal> opacity) {
    if (!opacity) {
        // Left on, the effect would paint the subtree through a pixmap.
        if (widget.graphicsEffect()) {
            widget.setGraphicsEffect(nullptr);
            suspendNestedEffects(widget, false);
        }
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    // Every step: views made during the fade (an editor opening) bring effects of their own.
    suspendNestedEffects(widget, true);
    effect->setOpacity(*opacity);
}

} // namespace

WorkspaceView::WorkspaceView(WorkspaceModel& model, WorkspaceViewServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services)) {
    WorkspaceModel& m = m_model;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Nothing collapses the sidebar column: it has no divider and no toggle.
    m_sidebarColumn = new QWidget(this);
    m_sidebarColumn->setFixedWidth(kSidebarWidth);
    m_sidebar = new AutomationsSidebar(m.sidebar(), m.services().clock, m.services().links, m_sidebarColumn);
    row->addWidget(m_sidebarColumn);

    m_detail = new QWidget(this);
    m_layers = new QStackedLayout(m_detail);
    m_layers->setStackingMode(QStackedLayout::StackAll);
    m_settingsLayer = new QWidget(m_detail);
    auto* settingsColumn = new QVBoxLayout(m_settingsLayer);
    settingsColumn->setContentsMargins(0, 0, 0, 0);
    m_rulesLayer = new QWidget(m_detail);
    m_rulesStack = new QStackedLayout(m_rulesLayer);
    m_emptyState = new AutomationEmptyStateView([&m] { m.addRuleFromEmptyState(); },
                                                [&m] { m.openRuleGallery(); }, m_rulesLayer);
    m_rulesStack->addWidget(m_emptyState);
    m_layers->addWidget(m_settingsLayer);
    m_layers->addWidget(m_rulesLayer);
    m_layers->setCurrentWidget(m_rulesLayer);
    setLayerInteractive(*m_settingsLayer, false);
    m_settingsLayer->hide();
    row->addWidget(m_detail, 1);

    for (QVariantAnimation* animation : {&m_sidebarSwap, &m_layerFade, &m_toastSlide}) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_sidebarSwap.setDuration(int(kSidebarTransition.count()));
    m_layerFade.setDuration(int(kLayerTransition.count()));
    m_toastSlide.setDuration(int(kToastTransition.count()));
    connect(&m_sidebarSwap, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { layoutSidebars(value.toReal()); });
    connect(&m_sidebarSwap, &QVariantAnimation::finished, this, [this] { layoutSidebars(1); });
    connect(&m_layerFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (QWidget* shown = m_layers->currentWidget();
            shown && m_layerFade.state() == QAbstractAnimation::Running) {
            setOpacity(*shown, value.toReal());
        }
    });
    connect(&m_layerFade, &QVariantAnimation::finished, this, [this] {
        setOpacity(*m_settingsLayer, std::nullopt);
        setOpacity(*m_rulesLayer, std::nullopt);
        // The covered layer keeps its state, out of sight, focus and accessibility.
        (m_layers->currentWidget() == m_rulesLayer ? m_settingsLayer : m_rulesLayer)->hide();
    });
    connect(&m_toastSlide, &QVariantAnimation::valueChanged, this, [this] { placeToast(); });

    connect(&m, &WorkspaceModel::contentModeChanged, this, [this] { applyContentMode(isVisible()); });
    connect(&m, &WorkspaceModel::settingsPrepared, this, &WorkspaceView::buildSettingsLayer);
    connect(&m, &WorkspaceModel::shownRuleChanged, this, &WorkspaceView::showRule);
    connect(&m.store(), &RuleStore::changed, this, &WorkspaceView::followLoadState);
    connect(&m, &WorkspaceModel::toastChanged, this, &WorkspaceView::updateToast);
    connect(&m, &WorkspaceModel::selectedSettingsPageChanged, this, [this](SettingsPage page) {
        if (m_settingsSidebar) {
            m_settingsSidebar->setSelection(page);
        }
        if (m_settingsScreen) {
            m_settingsScreen->setPage(page);
        }
    });
    if (m.hasPreparedSettings()) {
        buildSettingsLayer();
    }
    followLoadState();
    showRule();
    applyContentMode(false);
    updateToast();
    qApp->installEventFilter(this);
}

WorkspaceView::~WorkspaceView() { qApp->removeEventFilter(this); }

bool WorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    const std::optional<AppToastConfiguration>& toast = m_model.toastConfiguration();
    auto* key = static_cast<QKeyEvent*>(event);
    if (!toast || !toast->action ||
        AutomationEditorKeyMonitor::command(key->key(), key->modifiers()) !=
            AutomationEditorKeyMonitor::Command::undo) {
        return false;
    }
    QWindow* const own = window()->windowHandle();
    if (type == QEvent::ShortcutOverride) {
        // The key is claimed, so that no shortcut of the window takes it.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (watched != own && !(widget && widget->window() == window())) {
            return false;
        }
        key->accept();
        return true;
    }
    // Taken where the press reaches the window, before any widget in it: the editor's own undo
    // (which acts on the press a widget receives) must not step the selected rule back while
    // the deletion can still be undone.
    if (!own || watched != own) {
        return false;
    }
    // The toast goes with the deletion it undoes.
    const std::function<void()> undo = toast->action;
    undo();
    return true;
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.appear();
}

void WorkspaceView::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), m_model.contentMode() == MainContentMode::settings ? palette.settingsBackground
                                                                                : palette.canvasBackground);
}

void WorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSidebars(
        m_sidebarSwap.state() == QAbstractAnimation::Running ? m_sidebarSwap.currentValue().toReal() : 1.0);
    placeToast();
}

void WorkspaceView::buildSettingsLayer() {
    if (m_settingsScreen || !m_services.settingsScreen) {
        return;
    }
    m_settingsScreen =
        new SettingsScreenView(m_services.settingsScreen(), m_model.selectedSettingsPage(),
                               m_model.contentMode() == MainContentMode::settings, m_settingsLayer);
    m_settingsLayer->layout()->addWidget(m_settingsScreen);
}

void WorkspaceView::applyContentMode(bool animated) {
    const bool settings = m_model.contentMode() == MainContentMode::settings;
    if (settings && !m_settingsSidebar) {
        SettingsSidebarView::Configuration configuration;
        configuration.selection = m_model.selectedSettingsPage();
        configuration.onSelect = [this](SettingsPage page) {
            m_model.setSelectedSettingsPage(page);
        };
        configuration.onBackToRules = [this] {
            m_model.setContentMode(MainContentMode::rules);
        };
        configuration.analytics = m_services.settingsAnalytics;
        m_settingsSidebar = new SettingsSidebarView(std::move(configuration), m_sidebarColumn);
    }
    if (settings) {
        buildSettingsLayer();
    }
    if (m_settingsScreen) {
        m_settingsScreen->setActive(settings);
    }
    // The editor's instant tooltips stay silent behind the settings.
    UiEnvironment::set(*m_rulesLayer,
                       UiEnvironment::of(m_detail).withInstantTooltipPresentationEnabled(!settings));

    QWidget* shown = settings ? m_settingsLayer : m_rulesLayer;
    QWidget* covered = settings ? m_rulesLayer : m_settingsLayer;
    const bool changes = m_layers->currentWidget() != shown;
    setLayerInteractive(*shown, true);
    setLayerInteractive(*covered, false);
    m_layers->setCurrentWidget(shown);
    shown->show();
    m_sidebar->setVisible(true);
    if (m_settingsSidebar) {
        m_settingsSidebar->setVisible(true);
    }
    if (animated && changes) {
        m_layerFade.stop();
        setOpacity(*covered, std::nullopt);
        setOpacity(*shown, 0.0);
        m_layerFade.start();
        m_sidebarSwap.stop();
        m_sidebarSwap.start();
        layoutSidebars(0);
    } else {
        m_layerFade.stop();
        setOpacity(*shown, std::nullopt);
        covered->hide();
        m_sidebarSwap.stop();
        layoutSidebars(1);
    }
    update();
}

void WorkspaceView::layoutSidebars(qreal progress) {
    const bool settings = m_model.contentMode() == MainContentMode::settings;
    QWidget* incoming = settings ? static_cast<QWidget*>(m_settingsSidebar) : m_sidebar;
    QWidget* outgoing = settings ? m_sidebar : static_cast<QWidget*>(m_settingsSidebar);
    const int width = m_sidebarColumn->width();
    const int height = m_sidebarColumn->height();
    // The settings sidebar comes from the trailing edge, the rules sidebar from the leading one.
    const int direction = settings ? 1 : -1;
    const bool done = progress >= 1.0;
    if (incoming) {
        incoming->setGeometry(qRound(direction * (1 - progress) * width), 0, width, height);
        setOpacity(*incoming, done ? std::nullopt : std::optional(progress));
        incoming->setVisible(true);
        incoming->raise();
    }
    if (outgoing) {
        outgoing->setGeometry(qRound(-direction * progress * width), 0, width, height);
        setOpacity(*outgoing, done ? std::nullopt : std::optional(1 - progress));
        outgoing->setVisible(!done);
    }
}

void WorkspaceView::followLoadState() {
    if (m_unreadable || m_model.store().loadState() != RuleStore::LoadState::loadFailed) {
        return;
    }
    const RulesFileFolders& folders = m_services.rulesFolders;
    const auto open = [&folders](const QString RulesFileFolders::*folder) {
        return [open = folders.open, path = folders.*folder] {
            if (open) {
                open(path);
            }
        };
    };
    m_unreadable = new RulesFileUnreadableView(open(&RulesFileFolders::rulesFolder),
                                               open(&RulesFileFolders::backupsFolder), m_rulesLayer);
    m_unreadable->setReason(m_model.store().loadErrorMessage());
    m_rulesStack->addWidget(m_unreadable);
    // Nothing could be kept: a rule or group added now would be lost, and the list is not
    // empty but unread.
    m_sidebar->header().addRuleButton()->hide();
    m_sidebar->header().addGroupButton()->hide();
    m_model.sidebar().setRulesUnread(true);
    showRule();
}

void WorkspaceView::showRule() {
    const std::optional<QUuid> ruleID = m_model.shownRuleID();
    if (!ruleID) {
        m_rulesStack->setCurrentWidget(m_unreadable ? static_cast<QWidget*>(m_unreadable) : m_emptyState);
        if (m_editor) {
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        return;
    }
    if (m_editor && m_editor->property("mivoRuleID").toUuid() == *ruleID) {
        m_rulesStack->setCurrentWidget(m_editor);
        return;
    }
    if (m_editor && m_services.editor.showRule) {
        m_services.editor.showRule(m_editor, *ruleID);
    } else {
        delete m_editor;
        if (m_services.editor.make) {
            m_editor = m_services.editor.make(*ruleID, m_rulesLayer);
        } else {
            auto* standIn = new QLabel(m_rulesLayer);
            standIn->setAlignment(Qt::AlignCenter);
            standIn->setText(m_model.store().ruleTitle(*ruleID).value_or(QString()));
            m_editor = standIn;
        }
        m_rulesStack->addWidget(m_editor);
    }
    m_editor->setProperty("mivoRuleID", *ruleID);
    m_rulesStack->setCurrentWidget(m_editor);
}

void WorkspaceView::updateToast() {
    const std::optional<AppToastConfiguration>& configuration = m_model.toastConfiguration();
    if (!configuration) {
        delete m_toast;
        return;
    }
    if (m_toast && m_toast->configuration().id == configuration->id) {
        m_toast->setConfiguration(*configuration);
        return;
    }
    // Another deletion: the toast is replaced and slides in again.
    delete m_toast;
    m_toast = new AppToastView(m_model.services().clock, *configuration, this);
    m_toast->show();
    m_toast->raise();
    m_toastSlide.stop();
    if (isVisible()) {
        m_toastSlide.start();
    }
    placeToast();
}

void WorkspaceView::placeToast() {
    if (!m_toast) {
        return;
    }
    const int toastWidth = qMin(kToastMaximumWidth, qMin(m_toast->sizeHint().width(), width()));
    const int toastHeight = m_toast->sizeHint().height();
    const qreal progress =
        m_toastSlide.state() == QAbstractAnimation::Running ? m_toastSlide.currentValue().toReal() : 1.0;
    const int rest = height() - kToastBottomPadding - toastHeight;
    const int y = qRound(rest + (1 - progress) * (kToastBottomPadding + toastHeight));
    m_toast->setGeometry((width() - toastWidth) / 2, y, toastWidth, toastHeight);
}

void WorkspaceView::finishTransitions() {
    for (QVariantAnimation* animation : {&m_sidebarSwap, &m_layerFade, &m_toastSlide}) {
        if (animation->state() == QAbstractAnimation::Running) {
            animation->setCurrentTime(animation->duration());
        }
    }
    placeToast();
}

} // namespace mivo
