#include "ui/component_views/rule_component_instance_item_view.h"

#include "platform/workspace.h"
#include "widgets/controls/retire_later.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal kSymbolPointSize = 10.5;
constexpr int kHeaderHorizontalInset = 12;
constexpr int kHeaderVerticalInset = 10;
constexpr int kHeaderSpacing = 5;
constexpr int kMinimumTitleGap = 8;
constexpr qreal kApplicationIconCornerRadius = 2;

/// A slot of the title row that holds an accessory, or nothing.
QWidget* makeAccessorySlot() {
    auto* slot = new QWidget;
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return slot;
}

} // namespace

RuleNodeEditorCardShellStyle ruleComponentCardStyle(const AppPalette& palette) {
    RuleNodeEditorCardShellStyle style;
    style.backgroundColor = palette.cardBackground;
    style.overlayColor = Qt::transparent;
    style.borderColor = palette.border;
    QColor incomplete = palette.activeForeground;
    incomplete.setAlphaF(incomplete.alphaF() * 0.3f);
    style.incompleteBorderColor = incomplete;
    style.shadow = AppShadowStyle{QColor(Qt::transparent), 0, 0};
    style.isInteractive = false;
    return style;
}

RuleComponentCardSymbol::RuleComponentCardSymbol(QString systemName, qreal frameSize, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_frameSize(frameSize) {
    const int side = static_cast<int>(std::ceil(frameSize));
    setFixedSize(side, side);
}

QColor RuleComponentCardSymbol::color() const { return appPaletteOf(this).secondaryText; }

QSize RuleComponentCardSymbol::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_frameSize));
    return {side, side};
}

void RuleComponentCardSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph(QPointF((width() - kSymbolPointSize) / 2, (height() - kSymbolPointSize) / 2),
                       QSizeF(kSymbolPointSize, kSymbolPointSize));
    paintSymbol(painter, glyph, m_systemName, color());
}

bool RuleComponentCardSymbol::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        update();
    }
    return QWidget::event(event);
}

RuleComponentInstanceItemView::RuleComponentInstanceItemView(
    RuleComponentInstanceItemConfiguration configuration, const Workspace* workspace,
    ApplicationIconCache* icons, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_workspace(workspace)
    , m_icons(icons) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new RuleNodeEditorCardShell(ruleComponentCardStyle(appPaletteOf(this)), {}, this);
    outer->addWidget(m_shell);

    auto* body = new QWidget;
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);

    m_header = new QWidget;
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(kHeaderHorizontalInset, kHeaderVerticalInset, kHeaderHorizontalInset,
                                       kHeaderVerticalInset);
    m_headerLayout->setSpacing(kHeaderSpacing);

    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(qRound(m_configuration.titleIconSpacing));
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(systemFont(14, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_titleRow->addWidget(m_title); // the icon goes in front of it
    m_inlineSlot = makeAccessorySlot();
    m_trailingSlot = makeAccessorySlot();
    m_titleRow->addWidget(m_inlineSlot);
    m_titleRow->addSpacerItem(
        new QSpacerItem(kMinimumTitleGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_titleRow->addWidget(m_trailingSlot);
    m_headerLayout->addLayout(m_titleRow);
    m_bodyLayout->addWidget(m_header);
    // Height beyond what the card needs stays below it, not between its rows.
    m_bodyLayout->addStretch(1);
    m_shell->setContent(body);

    setConfiguration(m_configuration);
}

void RuleComponentInstanceItemView::setConfiguration(RuleComponentInstanceItemConfiguration configuration) {
    m_configuration = std::move(configuration);
    m_title->setText(m_configuration.title);
    m_titleRow->setSpacing(qRound(m_configuration.titleIconSpacing));
    refresh();
    applyPalette();
}

void RuleComponentInstanceItemView::refresh() {
    std::optional<QString> path;
    if (m_configuration.applicationBundleIdentifier && m_workspace) {
        path = m_workspace->applicationPath(*m_configuration.applicationBundleIdentifier);
    }
    const bool wantsApplication = path.has_value();
    if (wantsApplication && m_applicationIcon) {
        m_applicationIcon->setPath(path);
        return;
    }
    if (!wantsApplication && m_symbol && m_symbol->systemName() == m_configuration.iconSystemName) {
        return;
    }
    delete m_applicationIcon.data();
    delete m_symbol.data();
    QWidget* icon = nullptr;
    if (wantsApplication) {
        m_applicationIcon = new RuleApplicationIcon(m_icons, path, m_configuration.titleIconFrameSize,
                                                    kApplicationIconCornerRadius);
        icon = m_applicationIcon;
    } else {
        m_symbol =
            new RuleComponentCardSymbol(m_configuration.iconSystemName, m_configuration.titleIconFrameSize);
        icon = m_symbol;
    }
    m_titleRow->insertWidget(0, icon, 0, Qt::AlignVCenter);
}

void RuleComponentInstanceItemView::replace(QPointer<QWidget>& slot, QWidget* widget, QBoxLayout* layout,
                                            int index) {
    if (slot == widget) {
        return;
    }
    retireLater(slot.data());
    slot = widget;
    if (widget) {
        layout->insertWidget(index, widget);
    }
}

void RuleComponentInstanceItemView::setTitleInlineAccessory(QWidget* accessory) {
    replace(m_inlineAccessory, accessory, static_cast<QBoxLayout*>(m_inlineSlot->layout()), 0);
}

void RuleComponentInstanceItemView::setTitleAccessory(QWidget* accessory) {
    replace(m_trailingAccessory, accessory, static_cast<QBoxLayout*>(m_trailingSlot->layout()), 0);
}

void RuleComponentInstanceItemView::setDescription(QWidget* description) {
    replace(m_description, description, m_headerLayout, 1);
}

void RuleComponentInstanceItemView::setFooter(QWidget* footer, int raise) {
    // Only the inset's empty space is given up, so the footer seems to overlap it.
    m_headerLayout->setContentsMargins(kHeaderHorizontalInset, kHeaderVerticalInset, kHeaderHorizontalInset,
                                       kHeaderVerticalInset - std::clamp(raise, 0, kHeaderVerticalInset));
    replace(m_footer, footer, m_bodyLayout, 1);
}

bool RuleComponentInstanceItemView::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        applyPalette();
    }
    return QWidget::event(event);
}

void RuleComponentInstanceItemView::applyPalette() {
    const AppPalette palette = appPaletteOf(this);
    m_shell->setStyle(ruleComponentCardStyle(palette));
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, palette.primaryText);
    m_title->setPalette(colors);
}

} // namespace mivo
