#include "ui/settings/settings_layout.h"

#include "widgets/controls/glass_surface.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace mivo {

SettingsSectionLabel::SettingsSectionLabel(const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new SettingsText(
        title, systemFont(12.5, QFont::DemiBold), [](const AppPalette&) { return settingsFixedGrey; },
        SettingsText::Overflow::elides, this);
    layout->addWidget(m_text);
}

SettingsIconBadge::SettingsIconBadge(QString systemImage, QWidget* parent)
    : QWidget(parent)
    , m_systemImage(std::move(systemImage)) {
    setFixedSize(20, 20);
}

void SettingsIconBadge::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.5, 0.5, 19, 19);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette.activeForeground, 0.08));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(palette.activeForeground, 0.12), 1));
    painter.drawEllipse(circle);
    // A 10.5-point symbol, centred.
    const qreal side = 10.5;
    paintSymbol(painter, QRectF((20 - side) / 2, (20 - side) / 2, side, side), m_systemImage,
                withOpacity(palette.activeForeground, 0.9));
}

RuleNodeEditorCardShellStyle SettingsCardSurface::settingsStyle(const AppPalette& palette) {
    RuleNodeEditorCardShellStyle style;
    style.backgroundColor = palette.cardBackground;
    style.overlayColor = Qt::transparent;
    style.borderColor = palette.border;
    style.shadow = AppShadowStyle{Qt::transparent, 0, 0};
    style.isInteractive = false;
    return style;
}

SettingsCardSurface::SettingsCardSurface(QWidget* parent)
    : RuleNodeEditorCardShell(settingsStyle(defaultAppPalette()), {}, parent) {
    auto* content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    setContent(content);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    watchParent();
}

void SettingsCardSurface::watchParent() {
    if (m_watchedParent == parentWidget()) {
        return;
    }
    if (m_watchedParent) {
        m_watchedParent->removeEventFilter(this);
    }
    m_watchedParent = parentWidget();
    if (m_watchedParent) {
        m_watchedParent->installEventFilter(this);
    }
}

bool SettingsCardSurface::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        watchParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        // The shadow lies on the parent.
        if (parentWidget()) {
            parentWidget()->update();
        }
        break;
    default:
        break;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == UiEnvironment::changeEventType()) {
        // The shell keeps its colours; a new palette makes a new style.
        const AppPalette palette = appPaletteOf(this);
        const RuleNodeEditorCardShellStyle& current = RuleNodeEditorCardShell::style();
        if (current.backgroundColor != palette.cardBackground || current.borderColor != palette.border) {
            setStyle(settingsStyle(palette));
        }
        if (parentWidget()) {
            parentWidget()->update();
        }
    }
    return RuleNodeEditorCardShell::event(event);
}

bool SettingsCardSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedParent && event->type() == QEvent::Paint && isVisible()) {
        const AppShadowStyle shadow = appPaletteOf(this).chrome.settingsCardShadow;
        QPainter painter(m_watchedParent);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSoftShadow(painter, GlassShape{QRectF(geometry()), SettingsLayoutMetrics::cardCornerRadius},
                        shadow);
    }
    return RuleNodeEditorCardShell::eventFilter(watched, event);
}

SettingsControlPanelGroup::SettingsControlPanelGroup(QWidget* parent)
    : SettingsCardSurface(parent) {}

void SettingsControlPanelGroup::addWidget(QWidget* widget) { contentLayout()->addWidget(widget); }

SettingsControlRow::SettingsControlRow(const QString& title, const QString& systemImage, QWidget* control,
                                       QWidget* parent)
    : QWidget(parent)
    , m_control(control) {
    const int horizontal = int(SettingsLayoutMetrics::rowHorizontalPadding);
    const int vertical = int(SettingsLayoutMetrics::rowVerticalPadding);
    const int spacing = int(SettingsLayoutMetrics::rowSpacing);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->setSpacing(0);
    layout->addWidget(new SettingsIconBadge(systemImage, this), 0, Qt::AlignVCenter);
    layout->addSpacing(spacing);
    m_title = new SettingsText(
        title, systemFont(14, QFont::DemiBold), [](const AppPalette& p) { return p.primaryText; },
        SettingsText::Overflow::elides, this);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setMinimumWidth(0);
    layout->addWidget(m_title, 1, Qt::AlignVCenter);
    // The flexible space: never less than 12 points, however long the title.
    layout->addSpacing(spacing);
    control->setParent(this);
    layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignTrailing);
    setMinimumHeight(int(SettingsLayoutMetrics::rowMinimumHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

SettingsControlRowDivider::SettingsControlRowDivider(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsControlRowDivider::paintEvent(QPaintEvent*) {
    const AppPalette palette = appPaletteOf(this);
    QPainter painter(this);
    const qreal inset = SettingsLayoutMetrics::rowHorizontalPadding;
    painter.fillRect(QRectF(inset, 0, width() - 2 * inset, 1), withOpacity(palette.border, 0.82));
}

SettingsControlPanel::SettingsControlPanel(const QString& title, const QString& systemImage, QWidget* control,
                                           QWidget* parent)
    : SettingsControlPanelGroup(parent) {
    m_row = new SettingsControlRow(title, systemImage, control, this);
    addWidget(m_row);
}

SettingsDetailRow::SettingsDetailRow(const QString& title, const QString& detail, const QString& systemImage,
                                     QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , m_accessory(accessory) {
    const int horizontal = int(SettingsLayoutMetrics::rowHorizontalPadding);
    const int vertical = int(SettingsLayoutMetrics::rowVerticalPadding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->setSpacing(int(SettingsLayoutMetrics::rowSpacing));
    layout->addWidget(new SettingsIconBadge(systemImage, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new SettingsText(
        title, systemFont(14, QFont::DemiBold), [](const AppPalette& p) { return p.primaryText; },
        SettingsText::Overflow::elides, this);
    m_detail = new SettingsText(
        detail, systemFont(13), [](const AppPalette& p) { return p.secondaryText; },
        SettingsText::Overflow::wraps, this);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    layout->addLayout(column, 1);
    if (m_accessory) {
        // Not in the layout: it lies over the title line and leaves its height alone.
        m_accessory->setParent(this);
        m_accessory->raise();
    }
}

bool SettingsDetailRow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        placeAccessory();
        break;
    default:
        break;
    }
    return handled;
}

void SettingsDetailRow::placeAccessory() {
    if (!m_accessory) {
        return;
    }
    if (auto* rowLayout = layout()) {
        rowLayout->activate();
    }
    const QRect title = m_title->geometry();
    const QSize size = m_accessory->sizeHint().expandedTo(m_accessory->minimumSize());
    const qreal textEnd = title.left() + qMin<qreal>(m_title->naturalTextWidth(), title.width());
    m_accessory->setGeometry(qCeil(textEnd + 8),
                             title.center().y() - size.height() / 2 + (size.height() % 2 ? 0 : 1),
                             size.width(), size.height());
}

SettingsControlGroup::SettingsControlGroup(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_label = new SettingsSectionLabel(title, this);
    m_label->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(m_label);
    content->setParent(this);
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

SettingsPageFrame::SettingsPageFrame(QWidget* content, qreal topPadding, qreal bottomPadding, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_top(topPadding)
    , m_bottom(bottomPadding) {
    content->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsPageFrame::setTopPadding(qreal topPadding) {
    if (qFuzzyCompare(m_top, topPadding)) {
        return;
    }
    m_top = topPadding;
    updateGeometry();
    placeContent();
}

qreal SettingsPageFrame::contentWidth(qreal width) const {
    return qMax<qreal>(0, qMin(SettingsLayoutMetrics::pageContentMaximumWidth,
                               width - 2 * SettingsLayoutMetrics::pageSideMargin));
}

int SettingsPageFrame::contentHeight(int width) const {
    const int inner = int(contentWidth(width));
    const int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(inner) : m_content->sizeHint().height();
    return std::max({height, m_content->minimumSizeHint().height(), m_content->minimumHeight()});
}

QSize SettingsPageFrame::sizeHint() const {
    const int width =
        int(SettingsLayoutMetrics::pageContentMaximumWidth + 2 * SettingsLayoutMetrics::pageSideMargin);
    return {width, heightForWidth(width)};
}

QSize SettingsPageFrame::minimumSizeHint() const {
    return {int(2 * SettingsLayoutMetrics::pageSideMargin),
            heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

int SettingsPageFrame::heightForWidth(int width) const {
    return qCeil(m_top + contentHeight(width) + m_bottom);
}

bool SettingsPageFrame::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        placeContent();
        break;
    case QEvent::LayoutRequest:
        updateGeometry();
        placeContent();
        break;
    default:
        break;
    }
    return handled;
}

void SettingsPageFrame::placeContent() {
    const int inner = int(contentWidth(width()));
    m_content->setGeometry(int(SettingsLayoutMetrics::pageSideMargin), qRound(m_top), inner,
                           contentHeight(width()));
}

SettingsPageFrame* settingsPageFrame(QWidget* content, qreal topPadding, qreal bottomPadding) {
    return new SettingsPageFrame(content, topPadding, bottomPadding);
}

} // namespace mivo
