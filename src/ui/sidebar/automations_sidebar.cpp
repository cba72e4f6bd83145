#include "ui/sidebar/automations_sidebar.h"

#include "ui/sidebar/automations_sidebar_list_view.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/rule_flow_animation.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace mivo {

SidebarHelpTip::SidebarHelpTip(AutomationsSidebarModel& sidebar, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(int(height));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 10);
    stack->setSpacing(1);
    stack->addStretch(1);
    const AppPalette palette = appPaletteOf(parent);
    for (const QString& text :
         {QStringLiteral("Drag to reorder"), QStringLiteral("Right-click for more actions")}) {
        auto* label = new QLabel(appUIText(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        label->setFont(systemFont(12));
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, withOpacity(palette.secondaryText, 0.6));
        label->setPalette(colours);
        stack->addWidget(label);
    }
    QPointer<AutomationsSidebarModel> model(&sidebar);
    AutomationLinkButtonConfiguration gotIt;
    gotIt.title = appUIText(QStringLiteral("Got it"));
    gotIt.fontSize = 12;
    gotIt.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    gotIt.foregroundColor = palette.activeForeground;
    gotIt.hoverColor = palette.activeForeground;
    gotIt.action = [model] {
        if (model) {
            model->dismissHelpTip();
        }
    };
    m_gotIt = new AutomationLinkButton(std::move(gotIt), this);
    stack->addWidget(m_gotIt, 0, Qt::AlignHCenter);

    m_fade.setDuration(int(ruleFlowEaseOutDuration.count()));
    m_fade.setEasingCurve(ruleFlowEaseOut());
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toReal()); });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        setOpacity(m_shown ? 1 : 0);
        setVisible(m_shown);
    });
    hide();
}

void SidebarHelpTip::setShown(bool shown, bool animated) {
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    m_fade.stop();
    if (!animated) {
        setOpacity(shown ? 1 : 0);
        setVisible(shown);
        return;
    }
    const qreal from = m_opacity ? m_opacity->opacity() : isVisible() ? 1.0 : 0.0;
    setOpacity(from);
    show();
    raise();
    m_fade.setStartValue(from);
    m_fade.setEndValue(shown ? 1.0 : 0.0);
    m_fade.start();
}

void SidebarHelpTip::setOpacity(qreal opacity) {
    if (opacity >= 1) {
        // Fully shown, the tip is drawn directly: an effect left on would draw it through a
        // pixmap whenever anything around it is repainted.
        if (m_opacity) {
            setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    m_opacity->setOpacity(opacity);
}

AutomationsSidebar::AutomationsSidebar(AutomationsSidebarModel& sidebar, Clock& clock, SidebarLinks links,
                                       QWidget* parent)
    : QWidget(parent)
    , m_sidebar(sidebar) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new SidebarHeader(sidebar, this);
    const int padding = qRound(AutomationsSidebarMetrics::contentHorizontalPadding);
    auto* headerBlock = new QVBoxLayout;
    // The window has no title-bar band above the pane here: a little room above the title.
    headerBlock->setContentsMargins(padding, 8, padding, 0);
    headerBlock->addWidget(m_header);
    stack->addLayout(headerBlock);
    m_list = new AutomationsSidebarListView(sidebar, clock, this);
    stack->addWidget(m_list, 1);
    m_footer = new SidebarFooter(sidebar, clock, std::move(links), this);
    stack->addWidget(m_footer);
    // Drawn above the list, so rows scrolling under it are covered.
    m_footer->raise();
    m_footer->setAutoFillBackground(false);

    m_helpTip = new SidebarHelpTip(sidebar, this);
    connect(&m_sidebar, &AutomationsSidebarModel::helpTipChanged, this, [this] { updateHelpTip(true); });
    updateHelpTip(false);
}

void AutomationsSidebar::updateHelpTip(bool animated) {
    const QRect listFrame = m_list->geometry();
    m_helpTip->setGeometry(listFrame.left(), listFrame.bottom() + 1 - int(SidebarHelpTip::height),
                           listFrame.width(), int(SidebarHelpTip::height));
    // Not before the pane has been laid out: its first state is set without a fade.
    const bool laidOut = m_list->viewport()->height() > 0 && isVisible();
    m_helpTip->setShown(m_sidebar.showsHelpTip(m_list->viewport()->height()), animated && laidOut);
    if (m_helpTip->isShown()) {
        m_helpTip->raise();
    }
}

void AutomationsSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateHelpTip(false);
}

bool AutomationsSidebar::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        // The tip's texts take their colours when made: make it again in the new colours.
        const bool shown = m_helpTip->isShown();
        m_helpTip->deleteLater();
        m_helpTip = new SidebarHelpTip(m_sidebar, this);
        m_helpTip->setShown(shown, false);
        updateHelpTip(false);
        update();
    }
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        const bool handled = QWidget::event(event);
        updateHelpTip(false);
        return handled;
    }
    return QWidget::event(event);
}

void AutomationsSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appPaletteOf(this).sidebarBackground);
}

} // namespace mivo
