#include "ui/editor/flow/rule_execution_inspection_views.h"

#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace mivo {

namespace {

constexpr qreal kStopHoverBrightening = 0.18;

AutomationLinkButtonConfiguration linkConfiguration(QString title, std::function<void()> action) {
    AutomationLinkButtonConfiguration configuration;
    configuration.title = std::move(title);
    configuration.action = std::move(action);
    configuration.fontSize = 13;
    configuration.fontWeight = QFont::Medium;
    return configuration;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(13, QFont::Medium));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, withOpacity(appPaletteOf(parent).secondaryText, 0.82));
    label->setPalette(colours);
    return label;
}

/// The status symbol in the status colour.
class StatusIcon final : public QWidget {
public:
    explicit StatusIcon(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, 14);
    }
    void setPresentation(const RuleExecutionStatusPresentation& presentation) {
        m_presentation = presentation;
        update();
    }
    QColor colour() const { return executionStatusColor(m_presentation.key, appPaletteOf(this)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(rect()), symbolName(m_presentation.key, m_presentation.symbolStyle),
                    colour());
    }

private:
    RuleExecutionStatusPresentation m_presentation;
};

} // namespace

RuleExecutionInspectEntry::RuleExecutionInspectEntry(std::function<void()> enterInspect, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AutomationLinkButtonConfiguration configuration =
        linkConfiguration(appUIText(QStringLiteral("Inspect Mode")), std::move(enterInspect));
    configuration.systemImage = QStringLiteral("text.viewfinder");
    m_link = new AutomationLinkButton(configuration, this);
    m_link->setAccessibleName(appUIText(QStringLiteral("Enter Inspect Mode")));
    layout->addWidget(m_link);
    layout->addStretch(1);
}

RuleExecutionInspectionStatus::RuleExecutionInspectionStatus(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* group = new QWidget(this);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(4);
    m_icon = new StatusIcon(group);
    m_text = secondaryLabel(QString(), group);
    m_duration = secondaryLabel(QString(), group);
    groupRow->addWidget(m_icon);
    groupRow->addWidget(m_text);
    groupRow->addWidget(m_duration);
    row->addWidget(group);
    row->addWidget(secondaryLabel(QStringLiteral("·"), this));
    m_links = new QWidget(this);
    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(8);
    row->addWidget(m_links);
    row->addStretch(1);
    setAccessibleName(QStringLiteral("inspection-status"));
}

void RuleExecutionInspectionStatus::setStatus(const RuleFlowEditorInspectionStatus& status) {
    const bool linksChange = !m_exit || status.isRunning != m_status.isRunning;
    m_status = status;
    static_cast<StatusIcon*>(m_icon)->setPresentation(status.presentation);
    m_text->setText(status.presentation.text);
    m_duration->setVisible(status.durationMilliseconds.has_value());
    if (status.durationMilliseconds) {
        m_duration->setText(QStringLiteral("· ") +
                            QString::number(std::max<qint64>(0, *status.durationMilliseconds)) +
                            QStringLiteral(" ms"));
    }
    if (linksChange) {
        rebuildLinks();
    }
    adjustSize();
}

void RuleExecutionInspectionStatus::rebuildLinks() {
    QLayout* layout = m_links->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_stop = nullptr;
    if (m_status.isRunning) {
        const QColor danger = appPaletteOf(this).dangerForeground;
        AutomationLinkButtonConfiguration stop = linkConfiguration(
            appUIText(QStringLiteral("Stop Execution")), [this] { m_actions.stopExecution(); });
        stop.foregroundColor = danger;
        stop.hoverColor = brightenedColor(danger, kStopHoverBrightening);
        m_stop = new AutomationLinkButton(stop, m_links);
        layout->addWidget(m_stop);
        layout->addWidget(secondaryLabel(QStringLiteral("·"), m_links));
    }
    m_exit = new AutomationLinkButton(
        linkConfiguration(appUIText(QStringLiteral("Exit Inspect")), [this] { m_actions.exitInspect(); }),
        m_links);
    layout->addWidget(m_exit);
}

QStringList RuleExecutionInspectionStatus::texts() const {
    QStringList texts{m_text->text()};
    if (!m_duration->isHidden()) {
        texts.append(m_duration->text());
    }
    return texts;
}

QColor RuleExecutionInspectionStatus::iconColor() const { return static_cast<StatusIcon*>(m_icon)->colour(); }

} // namespace mivo
