#include "ui/sidebar/sidebar_header_footer.h"

#include "ui/sidebar/automation_add_rule_button.h"
#include "ui/sidebar/automations_sidebar_model.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace mivo {
namespace {

using Metrics = AutomationsSidebarMetrics;

} // namespace

SidebarHeader::SidebarHeader(AutomationsSidebarModel& sidebar, QWidget* parent)
    : QWidget(parent) {
    QPointer<AutomationsSidebarModel> model(&sidebar);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    m_title = new QLabel(appUIText(QStringLiteral("Rules")), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(systemFont(12, QFont::DemiBold));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, sidebarSectionTitleColor);
    m_title->setPalette(titlePalette);
    m_title->setContentsMargins(qRound(Metrics::rowInsets.left() + Metrics::sectionTitleOffset), 0, 0, 0);
    stack->addWidget(m_title);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 7);
    row->setSpacing(8);
    m_addRule = makeAutomationAddRuleButton({.action =
                                                 [model] {
                                                     if (model) {
                                                         model->clickAddRule();
                                                     }
                                                 },
                                             .title = appUIText(QStringLiteral("Add Rule")),
                                             .width = 128,
                                             .height = 24,
                                             .fillsWidth = false,
                                             .cornerRadius = 999,
                                             .spacing = 7,
                                             .iconSize = 12,
                                             .textSize = 12},
                                            this);
    m_addRule->setToolTip(appUIText(QStringLiteral("Add Automation")));

    AutomationSecondaryButtonConfiguration group;
    group.action = [model] {
        if (model) {
            model->clickAddGroup();
        }
    };
    group.systemName = QStringLiteral("folder.badge.plus");
    group.geometry.height = 24;
    group.geometry.horizontalPadding = 11;
    group.geometry.verticalPadding = 6;
    group.geometry.cornerRadius = 999;
    group.fontSize = 11.5;
    group.iconSize = 12.5;
    group.iconWeight = QFont::Normal;
    m_addGroup = new AutomationSecondaryButton(std::move(group), this);
    m_addGroup->setObjectName(QStringLiteral("automation.add-group"));
    m_addGroup->setToolTip(appUIText(QStringLiteral("New Group")));

    row->addStretch(1);
    row->addWidget(m_addRule);
    row->addWidget(m_addGroup);
    row->addStretch(1);
    stack->addLayout(row);
}

SidebarFooter::SidebarFooter(AutomationsSidebarModel& sidebar, Clock& clock, SidebarLinks links,
                             QWidget* parent)
    : QWidget(parent)
    , m_sidebar(sidebar) {
    QPointer<AutomationsSidebarModel> model(&sidebar);
    auto* row = new QHBoxLayout(this);
    const int leading = qRound(Metrics::contentHorizontalPadding + Metrics::rowInsets.left());
    // The hairline takes the first point above the row's own 6.
    row->setContentsMargins(leading, 1 + 6, 9, 4);
    row->setSpacing(10);

    AutomationIconButtonConfiguration settings;
    settings.systemName = QStringLiteral("gearshape");
    settings.help = appUIText(QStringLiteral("Settings"));
    settings.iconSize = 15;
    settings.buttonSize = 28;
    settings.action = [model] {
        if (model) {
            model->clickSettings();
        }
    };
    m_settings = new AutomationIconButton(settings, this);
    m_settings->setObjectName(QStringLiteral("automation.settings"));

    AutomationIconButtonConfiguration gallery;
    gallery.systemName = QStringLiteral("square.stack.3d.up");
    gallery.help = appUIText(QStringLiteral("Rule Gallery"));
    gallery.iconSize = 15;
    gallery.buttonSize = 28;
    gallery.action = [model, url = links.ruleGallery, open = links.open] {
        if (model) {
            model->clickRuleGallery();
        }
        if (open) {
            open(url);
        }
    };
    m_gallery = new AutomationIconButton(gallery, this);

    FeedbackIconButtonConfiguration feedback;
    feedback.tooltipText = appUIText(QStringLiteral("Have feedback or an idea? Click to email us."));
    feedback.iconSize = 15;
    feedback.buttonSize = 28;
    feedback.onClick = [model] {
        if (model) {
            model->clickFeedback();
        }
    };
    m_feedback =
        new FeedbackIconButton(clock, feedback, SupportEmailLink{links.feedbackMail, links.open}, this);

    row->addWidget(m_settings);
    row->addStretch(1);
    row->addWidget(m_gallery);
    row->addWidget(m_feedback);
    connect(&m_sidebar, &AutomationsSidebarModel::rowsChanged, this, &SidebarFooter::followContentMode);
    followContentMode();
}

void SidebarFooter::followContentMode() {
    const bool showsSettings = m_sidebar.contentMode() == MainContentMode::settings;
    if (m_showsSettings == showsSettings) {
        return;
    }
    const bool first = !m_showsSettings.has_value();
    m_showsSettings = showsSettings;
    applySettingsLook();
    // The feedback tooltip shows only beside the rules.
    if (!first || showsSettings) {
        UiEnvironment::set(*m_feedback,
                           UiEnvironment::of(this).withInstantTooltipPresentationEnabled(!showsSettings));
    }
}

void SidebarFooter::applySettingsLook() {
    const AppPalette palette = appPaletteOf(this);
    AutomationIconButtonConfiguration settings = m_settings->state().configuration();
    settings.isActive = m_showsSettings.value_or(false);
    settings.activeForeground = palette.label();
    settings.activeBackground = palette.sidebar.iconActiveBackground;
    m_settings->setConfiguration(std::move(settings));
}

bool SidebarFooter::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applySettingsLook();
        update();
    }
    return QWidget::event(event);
}

void SidebarFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(appPaletteOf(this).divider, 0.42));
}

} // namespace mivo
