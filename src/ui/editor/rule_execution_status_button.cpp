#include "ui/editor/rule_execution_status_button.h"

#include "engine/status/rule_execution_status_store.h"
#include "shared/analytics_tracker.h"
#include "shared/localization.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace mivo {

namespace {

constexpr qreal kSpacing = 4;
// One frame of a 60 Hz display.
constexpr std::chrono::milliseconds kRedrawFrame{16};
constexpr qreal kSymbolSize = RuleExecutionStatusButton::narrowestWidth;

QFont textFont() { return systemFont(12, QFont::Medium); }

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

RuleExecutionStatusButton::RuleExecutionStatusButton(const QUuid& ruleID, Services services, QWidget* parent)
    : QWidget(parent)
    , m_ruleID(ruleID)
    , m_services(std::move(services)) {
    setAttribute(Qt::WA_Hover);
    setAccessibleName(localizedAppString(QStringLiteral("execution-logs.title"),
                                         QStringLiteral("Execution Logs"), AppStringTable::ExecutionLogs));
    m_tooltip = new InstantTooltipAnchor(*this, m_services.clock, InstantTooltipConfiguration{});
    connect(&m_services.statusStore, &RuleExecutionStatusStore::changed, this,
            [this](RuleExecutionStatusStore::Field field) {
                // Live entries arrive with every step of a run and hover changes come from this
                // button: neither changes what it shows.
                if (field != RuleExecutionStatusStore::Field::liveEntries &&
                    field != RuleExecutionStatusStore::Field::hoveredRuleID) {
                    refresh();
                }
            });
    refresh();
}

RuleExecutionStatusButton::~RuleExecutionStatusButton() {
    m_services.statusStore.setHovered(m_ruleID, false);
}

void RuleExecutionStatusButton::setInspectionAvailable(bool available) {
    if (available != m_isInspectionAvailable) {
        m_isInspectionAvailable = available;
        refresh();
    }
}

const std::optional<RuleExecutionStatusButtonContent>& RuleExecutionStatusButton::content() {
    applyPendingRefresh();
    return m_content;
}

InstantTooltipAnchor* RuleExecutionStatusButton::tooltip() {
    applyPendingRefresh();
    return m_tooltip;
}

void RuleExecutionStatusButton::refresh() {
    // Nothing of a change shows before the end of the frame it comes in: the texts (dates in
    // the user's locale) are made then, once for every change meanwhile, unless asked sooner. A
    // run that ends within its first frame (most do) is drawn once, as it ended, not also as
    // running. A hidden button shows its first content at once. While its window or the header
    // is not shown, nothing is made before it shows again (or is asked).
    if (m_content) {
        m_refreshPending = true;
        if (isVisible()) {
            startFrame();
        }
        return;
    }
    applyStatus();
}

void RuleExecutionStatusButton::applyPendingRefresh() {
    if (std::exchange(m_refreshPending, false)) {
        applyStatus();
    }
}

void RuleExecutionStatusButton::applyStatus() {
    const RuleExecutionStatusStore& store = m_services.statusStore;
    const std::optional<RuleExecutionStatus> status = store.status(m_ruleID);
    std::optional<RuleTriggerArmingFailure> failure = store.triggerFailure(m_ruleID);
    RuleExecutionStatusButtonInputs inputs = ruleExecutionStatusButtonInputs(
        m_ruleID, status, m_isInspectionAvailable, store.inspection(), failure);
    // Every step of every run reaches here; most change nothing this button shows, and making
    // its texts (dates in the user's locale) costs more than telling so.
    if (m_isShown && inputs == m_inputs) {
        return;
    }
    m_inputs = std::move(inputs);
    std::optional<RuleExecutionStatusButtonContent> content = ruleExecutionStatusButtonContent(
        m_ruleID, status, m_isInspectionAvailable, store.inspection(), failure);
    if (m_isShown && content == m_content) {
        return;
    }
    m_isShown = true;
    m_content = std::move(content);
    InstantTooltipConfiguration tooltip;
    tooltip.placement = InstantTooltipPlacement::Top;
    tooltip.isEnabled = m_content.has_value();
    if (m_content) {
        tooltip.content.text = m_content->tooltipText();
    }
    m_tooltip->setConfiguration(std::move(tooltip));
    setVisible(m_content.has_value());
    if (const Qt::CursorShape shape =
            m_content && m_content->executionID ? Qt::PointingHandCursor : Qt::ArrowCursor;
        cursor().shape() != shape) {
        setCursor(shape);
    }
    redraw();
}

void RuleExecutionStatusButton::redraw() {
    if (m_redrawFrame.isActive()) {
        m_redrawPending = true;
        return;
    }
    // The header lays its row out again only when the button's size changes: one run's line
    // ("Succeeded at 9:41:02") is mostly as wide as the one before.
    if (const QSize size = sizeHint(); size != m_laidOutSize) {
        m_laidOutSize = size;
        updateGeometry();
    }
    update();
}

void RuleExecutionStatusButton::startFrame() {
    if (m_redrawFrame.isActive()) {
        return;
    }
    m_redrawFrame = m_services.clock.startTimer(kRedrawFrame, [this] {
        // What changed during the frame is applied now, and drawn if what shows changed.
        applyPendingRefresh();
        if (std::exchange(m_redrawPending, false)) {
            redraw();
        }
    });
}

QString RuleExecutionStatusButton::text() const {
    return m_content && m_content->showsText ? m_content->presentation.text : QString();
}

QString RuleExecutionStatusButton::fittingLine(const QString& line, const QString& brief, const QFont& font,
                                               qreal width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(line) <= width) {
        return line;
    }
    // The time (or the condition waited for) goes first: the tooltip tells it too.
    if (metrics.horizontalAdvance(brief) <= width) {
        return brief;
    }
    return metrics.elidedText(brief, Qt::ElideRight, width);
}

QRectF RuleExecutionStatusButton::textRect() const {
    const QRectF area = rect();
    return {area.left(), area.top(), std::max<qreal>(0, area.width() - kSymbolSize - kSpacing),
            area.height()};
}

QString RuleExecutionStatusButton::displayedText() const {
    const QString line = text();
    if (line.isEmpty()) {
        return {};
    }
    const QFont font = textFont();
    const qreal width = textRect().width();
    return lineWidth(line, font) <= width ? line : fittingLine(line, m_content->briefText, font, width);
}

QSize RuleExecutionStatusButton::sizeHint() const {
    if (!m_content) {
        return QSize(0, 0);
    }
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const QString line = text();
    const qreal width = line.isEmpty() ? kSymbolSize : lineWidth(line, font) + kSpacing + kSymbolSize;
    return QSizeF(width, std::max(metrics.height(), kSymbolSize)).toSize() + QSize(1, 0);
}

qreal RuleExecutionStatusButton::lineWidth(const QString& line, const QFont& font) const {
    for (std::size_t index = 0; index < m_measured.size(); ++index) {
        if (m_measured[index] && m_measured[index]->line == line && m_measured[index]->font == font) {
            if (index > 0) {
                std::swap(m_measured[0], m_measured[index]);
            }
            return m_measured[0]->width;
        }
    }
    m_measured[1] = std::move(m_measured[0]);
    m_measured[0] = MeasuredLine{line, font, QFontMetricsF(font).horizontalAdvance(line)};
    return m_measured[0]->width;
}

QSize RuleExecutionStatusButton::minimumSizeHint() const {
    return m_content ? QSize(int(kSymbolSize), int(kSymbolSize)) : QSize(0, 0);
}

void RuleExecutionStatusButton::paintEvent(QPaintEvent*) {
    if (!m_content) {
        return;
    }
    const AppPalette& palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QRectF symbol(area.right() - kSymbolSize, area.center().y() - kSymbolSize / 2, kSymbolSize,
                        kSymbolSize);
    if (const QString line = displayedText(); !line.isEmpty()) {
        painter.setFont(textFont());
        painter.setPen(palette.tertiaryText);
        painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    }
    paintSymbol(painter, symbol, m_content->symbolName(),
                executionStatusColor(m_content->presentation.key, palette));
}

void RuleExecutionStatusButton::mousePressEvent(QMouseEvent* event) {
    applyPendingRefresh();
    m_pressed = event->button() == Qt::LeftButton && m_content && m_content->executionID;
    event->setAccepted(m_pressed);
}

void RuleExecutionStatusButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (clicked) {
        click();
    }
}

void RuleExecutionStatusButton::click() {
    applyPendingRefresh();
    // A rule whose trigger was refused before it ever ran has no run to show.
    if (!m_content || !m_content->executionID) {
        return;
    }
    const QUuid executionID = *m_content->executionID;
    TelemetryProperties properties{{QStringLiteral("rule_id"), TelemetryValue(uuidText(m_ruleID))},
                                   {QStringLiteral("execution_id"), TelemetryValue(uuidText(executionID))}};
    if (m_isInspectionAvailable) {
        TelemetryProperties inspect = properties;
        inspect.insert(QStringLiteral("entry_point"), TelemetryValue(QStringLiteral("status_button")));
        m_services.analytics.track(AnalyticsEvent::canvasClickInspectMode, inspect);
        m_services.statusStore.inspectLatestExecution(m_ruleID);
    }
    properties.insert(QStringLiteral("source"), TelemetryValue(QStringLiteral("status_button")));
    m_services.analytics.track(AnalyticsEvent::canvasClickExecutionLogs, properties);
    m_services.logWindow.setScope(ExecutionLogScope::execution(executionID));
    m_services.logWindow.open();
    if (m_services.openWindow) {
        m_services.openWindow();
    }
}

void RuleExecutionStatusButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_services.statusStore.setHovered(m_ruleID, true);
}

void RuleExecutionStatusButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_services.statusStore.setHovered(m_ruleID, false);
}

void RuleExecutionStatusButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What changed while it was not shown.
    applyPendingRefresh();
}

void RuleExecutionStatusButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_services.statusStore.setHovered(m_ruleID, false);
}

void RuleExecutionStatusButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

} // namespace mivo
