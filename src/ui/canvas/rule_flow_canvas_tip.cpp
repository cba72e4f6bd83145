#include "ui/canvas/rule_flow_canvas_tip.h"

#include "platform/settings.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/system_font.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace mivo {

namespace {

AutomationLinkButtonConfiguration linkConfiguration(const QString& title, std::function<void()> action) {
    AutomationLinkButtonConfiguration configuration;
    configuration.title = title;
    configuration.action = std::move(action);
    configuration.fontSize = 12.5;
    configuration.fontWeight = QFont::Normal;
    return configuration;
}

} // namespace

RuleFlowCanvasTip::RuleFlowCanvasTip(Settings& settings, Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_configuration(std::move(configuration)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_hintRow = new QWidget(this);
    auto* hintLayout = new QHBoxLayout(m_hintRow);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(3);
    m_hint = new QLabel(m_hintRow);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(systemFont(12.5));
    hintLayout->addWidget(m_hint);
    m_gotIt = new AutomationLinkButton(
        linkConfiguration(appUIText(QStringLiteral("Got it")), [this] { acknowledgeTip(); }), m_hintRow);
    hintLayout->addWidget(m_gotIt);
    layout->addWidget(m_hintRow);
    m_reset = new AutomationLinkButton(linkConfiguration(appUIText(QStringLiteral("Reset")),
                                                         [this] {
                                                             if (m_configuration.reset) {
                                                                 m_configuration.reset();
                                                             }
                                                         }),
                                       this);
    layout->addWidget(m_reset);
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == dismissalKey) {
            refresh();
        }
    });
    refresh();
}

void RuleFlowCanvasTip::setConfiguration(Configuration configuration) {
    m_configuration = std::move(configuration);
    refresh();
}

void RuleFlowCanvasTip::setAvailableWidth(int width) {
    if (width == m_availableWidth) {
        return;
    }
    m_availableWidth = width;
    refresh();
}

bool RuleFlowCanvasTip::isHintShown() const {
    return !m_settings.boolValue(dismissalKey, false) && !m_configuration.hidesHelpTip;
}

bool RuleFlowCanvasTip::isResetShown() const { return m_configuration.showsReset; }

void RuleFlowCanvasTip::acknowledgeTip() {
    m_settings.setValue(dismissalKey, true);
    refresh();
    if (m_configuration.dismissHelpTip) {
        m_configuration.dismissHelpTip();
    }
}

void RuleFlowCanvasTip::refresh() {
    // The hint takes what the links leave of the available width.
    int room = m_availableWidth - m_gotIt->sizeHint().width() - m_hintRow->layout()->spacing();
    if (isResetShown()) {
        room -= m_reset->sizeHint().width() + layout()->spacing();
    }
    const QFontMetrics metrics(m_hint->font());
    m_hint->setText(metrics.horizontalAdvance(m_configuration.tipText) <= room
                        ? m_configuration.tipText
                        : metrics.elidedText(m_configuration.tipText, Qt::ElideRight, std::max(0, room)));
    QPalette colours = m_hint->palette();
    QColor text = appPaletteOf(this).secondaryText;
    text.setAlphaF(text.alphaF() * m_configuration.tipOpacity);
    colours.setColor(QPalette::WindowText, text);
    m_hint->setPalette(colours);
    m_hintRow->setVisible(isHintShown());
    // With both parts hidden the layout asks for no room.
    m_reset->setVisible(isResetShown());
    updateGeometry();
}

bool RuleFlowCanvasTip::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace mivo
