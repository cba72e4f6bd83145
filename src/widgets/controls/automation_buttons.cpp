#include "widgets/controls/automation_buttons.h"

#include "widgets/controls/control_support.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace mivo {

namespace {

// Room a wrapping title may take when no width limits it.
constexpr qreal unlimitedWidth = 1e6;

QColor white(qreal opacity) { return withOpacity(Qt::white, opacity); }

QColor black(qreal opacity) { return withOpacity(Qt::black, opacity); }

} // namespace

QSizeF AutomationButtonGeometry::naturalSize(QSizeF label) const {
    const qreal w = width.value_or(label.width() + 2 * horizontalPadding);
    const qreal h = height ? *height + 2 : label.height() + 2 * verticalPadding;
    return {w, h};
}

QSizeF AutomationButtonGeometry::frameSize(QSizeF label, qreal offeredWidth) const {
    QSizeF size = naturalSize(label);
    if (!width && fillsWidth) {
        size.setWidth(qMax(offeredWidth, size.width()));
    }
    return size;
}

QRectF AutomationButtonGeometry::labelRect(QSizeF label, QSizeF frame) {
    return QRectF(QPointF((frame.width() - label.width()) / 2, (frame.height() - label.height()) / 2), label);
}

AutomationButtonChrome AutomationButtonChrome::primary(const AppButtonPalette& palette, bool pressed,
                                                       bool hovering) {
    AutomationButtonChrome chrome;
    chrome.foreground = Qt::white;
    chrome.fill = pressed    ? palette.primaryPressedBackground
                  : hovering ? palette.primaryHoverBackground
                             : palette.primaryBackground;
    chrome.overlay = Qt::transparent;
    chrome.border = hovering ? white(0.2) : QColor(Qt::transparent);
    chrome.borderWidth = hovering ? 1 : 0;
    chrome.shadow = hovering ? AppShadowStyle{black(0.1), 10, 3} : AppShadowStyle{black(0.08), 8, 2};
    chrome.opacity = pressed ? 0.96 : 1;
    chrome.scale = pressed ? 0.992 : 1;
    return chrome;
}

AutomationButtonChrome AutomationButtonChrome::secondary(const AppButtonPalette& palette, bool pressed,
                                                         bool hovering) {
    AutomationButtonChrome chrome;
    chrome.foreground = pressed ? palette.secondaryPressedForeground : palette.secondaryForeground;
    chrome.fill = pressed ? palette.secondaryPressedBackground : palette.secondaryBackground;
    chrome.overlay = hovering && !pressed ? palette.secondaryHoverOverlay : QColor(Qt::transparent);
    chrome.border = hovering ? palette.secondaryHoverBorder : palette.secondaryBorder;
    chrome.borderWidth = 1;
    chrome.opacity = pressed ? 0.96 : 1;
    chrome.scale = pressed ? 0.992 : 1;
    return chrome;
}

AutomationButtonLabelLayout
AutomationButtonLabelLayout::primary(const AutomationPrimaryButtonConfiguration& configuration) {
    AutomationButtonLabelLayout layout;
    if (configuration.systemName) {
        layout.symbolSize = configuration.iconSize.value_or(configuration.fontSize);
        layout.symbolWeight = configuration.iconWeight;
        layout.spacing = configuration.contentSpacing;
    }
    return layout;
}

AutomationButtonLabelLayout
AutomationButtonLabelLayout::secondary(const AutomationSecondaryButtonConfiguration& configuration) {
    AutomationButtonLabelLayout layout;
    layout.hasTitle = configuration.title && !configuration.title->isEmpty();
    const qreal iconSize = configuration.iconSize.value_or(configuration.fontSize);
    if (!layout.hasTitle) {
        layout.symbolSize = iconSize;
        layout.symbolWeight = configuration.iconWeight;
    } else if (configuration.iconPlacement ==
               AutomationSecondaryButtonConfiguration::IconPlacement::trailing) {
        layout.symbolSize = iconSize;
        layout.symbolWeight = configuration.iconWeight;
        layout.symbolTrails = true;
        layout.spacing = 6;
    } else {
        // A standard label: the symbol takes the title's font.
        layout.symbolSize = configuration.fontSize;
        layout.symbolWeight = QFont::Medium;
        layout.spacing = 6;
    }
    return layout;
}

QSizeF AutomationButtonLabelLayout::size(QSizeF title) const {
    if (!hasTitle) {
        return symbolSize ? QSizeF(*symbolSize, *symbolSize) : QSizeF();
    }
    if (!symbolSize) {
        return title;
    }
    return {*symbolSize + spacing + title.width(), qMax(*symbolSize, title.height())};
}

AutomationPushButton::AutomationPushButton(AutomationButtonGeometry geometry,
                                           AutomationButtonLabelLayout label, std::function<void()> action,
                                           QWidget* parent)
    : ControlButton(parent)
    , m_geometry(geometry)
    , m_label(label)
    , m_action(std::move(action))
    , m_hover(this, hoverTransitionDuration)
    , m_press(this, pressTransitionDuration) {}

void AutomationPushButton::finishSetUp() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_geometry.width) {
        setFixedWidth(qCeil(*m_geometry.width));
    } else if (m_geometry.fillsWidth) {
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
    } else {
        // As wide as the content, narrower when the container is: the title then wraps or is
        // cut short.
        policy.setHorizontalPolicy(QSizePolicy::Maximum);
    }
    if (m_geometry.height) {
        setFixedHeight(qCeil(*m_geometry.height + 2));
    }
    policy.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(policy);
    const AutomationButtonChrome rest = chrome(appPaletteOf(this).buttons, false, false);
    if (rest.shadow) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
}

QFont AutomationPushButton::titleFont() const { return systemFont(fontSize(), titleWeight()); }

QSizeF AutomationPushButton::titleSize(std::optional<qreal> labelWidth) const {
    if (!m_label.hasTitle) {
        return {};
    }
    const QFontMetricsF metrics(titleFont());
    if (!titleWraps()) {
        return {metrics.horizontalAdvance(title()), metrics.height()};
    }
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, labelWidth.value_or(unlimitedWidth), unlimitedWidth), Qt::TextWordWrap, title());
    return {bounds.width(), qMax(bounds.height(), metrics.height())};
}

QSizeF AutomationPushButton::labelSize(std::optional<qreal> frameWidth) const {
    std::optional<qreal> titleWidth;
    if (frameWidth) {
        const QSizeF symbolPart = m_label.size(QSizeF(0, 0));
        titleWidth = qMax(0.0, *frameWidth - 2 * m_geometry.horizontalPadding - symbolPart.width());
    }
    return m_label.size(titleSize(titleWidth));
}

QSize AutomationPushButton::sizeHint() const {
    const QSizeF size = m_geometry.naturalSize(labelSize(m_geometry.width));
    return {qCeil(size.width()), qCeil(size.height())};
}

QSize AutomationPushButton::minimumSizeHint() const {
    if (titleWraps() || m_geometry.width) {
        return {qCeil(m_geometry.width.value_or(2 * m_geometry.horizontalPadding + fontSize())),
                sizeHint().height()};
    }
    // A primary title is cut short rather than widening its container.
    return {qCeil(2 * m_geometry.horizontalPadding + m_label.size({}).width()), sizeHint().height()};
}

bool AutomationPushButton::hasHeightForWidth() const {
    return titleWraps() && m_label.hasTitle && !m_geometry.height;
}

int AutomationPushButton::heightForWidth(int width) const {
    return qCeil(m_geometry.naturalSize(labelSize(width)).height());
}

QString AutomationPushButton::displayedTitle() const {
    if (titleWraps()) {
        return title();
    }
    const qreal room = width() - 2 * m_geometry.horizontalPadding - m_label.size(QSizeF(0, 0)).width();
    return QFontMetricsF(titleFont()).elidedText(title(), Qt::ElideRight, qMax(0.0, room));
}

QRectF AutomationPushButton::labelRect() const {
    QSizeF label = labelSize(width());
    label.setWidth(qMin(label.width(), width() - 2 * m_geometry.horizontalPadding));
    return AutomationButtonGeometry::labelRect(label, size());
}

void AutomationPushButton::paintEvent(QPaintEvent*) {
    const AppButtonPalette& buttons = appPaletteOf(this).buttons;
    const AutomationButtonChrome pressed = chrome(buttons, true, isHovering());
    const qreal p = m_press.value();
    const qreal h = m_hover.value();
    const AutomationButtonChrome atRest = chrome(buttons, false, false);
    const AutomationButtonChrome hovered = chrome(buttons, false, true);
    // Hover eases in and out; the press look is laid over it.
    const auto blend = [&](auto member) {
        return mixColors(mixColors(atRest.*member, hovered.*member, h), pressed.*member, p);
    };

    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        const AppShadowStyle style = (isHovering() ? hovered : atRest).shadow.value_or(AppShadowStyle{});
        shadow->setColor(style.color);
        shadow->setBlurRadius(style.radius * 2);
        shadow->setOffset(0, style.y);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1 + (pressed.opacity - 1) * p);
    const qreal scale = 1 + (pressed.scale - 1) * p;
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const qreal radius = m_geometry.cornerRadius;
    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, blend(&AutomationButtonChrome::fill));
    painter.fillPath(shape, blend(&AutomationButtonChrome::overlay));
    const qreal borderWidth = atRest.borderWidth + (hovered.borderWidth - atRest.borderWidth) * h;
    const QColor border = mixColors(atRest.border, hovered.border, h);
    if (borderWidth > 0 && border.alpha() > 0) {
        // Stroked inside the edge.
        const qreal inset = borderWidth / 2;
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

    const QColor foreground = blend(&AutomationButtonChrome::foreground);
    const QRectF label = labelRect();
    QRectF titleRect = label;
    if (m_label.symbolSize) {
        const qreal side = *m_label.symbolSize;
        const qreal symbolX = m_label.symbolTrails ? label.right() - side : label.left();
        paintSymbol(painter, QRectF(symbolX, label.center().y() - side / 2, side, side), symbolName(),
                    foreground);
        if (m_label.symbolTrails) {
            titleRect.setRight(label.right() - side - m_label.spacing);
        } else {
            titleRect.setLeft(label.left() + side + m_label.spacing);
        }
    }
    if (m_label.hasTitle) {
        painter.setFont(titleFont());
        painter.setPen(foreground);
        const int flags =
            titleWraps() ? Qt::AlignCenter | Qt::TextWordWrap : Qt::AlignCenter | Qt::TextSingleLine;
        painter.drawText(titleRect, flags, displayedTitle());
    }
}

bool AutomationPushButton::hits(QPointF point) const {
    return roundedRectHits(point, m_geometry.cornerRadius);
}

void AutomationPushButton::hoverChanged(bool hovering) { m_hover.setOn(hovering); }

void AutomationPushButton::pressChanged(bool pressed) { m_press.setOn(pressed); }

void AutomationPushButton::activate() {
    if (m_action) {
        const auto action = m_action;
        action();
    }
}

AutomationPrimaryButton::AutomationPrimaryButton(AutomationPrimaryButtonConfiguration configuration,
                                                 QWidget* parent)
    : AutomationPushButton(configuration.geometry, AutomationButtonLabelLayout::primary(configuration),
                           configuration.action, parent)
    , m_configuration(std::move(configuration)) {
    finishSetUp();
}

AutomationButtonChrome AutomationPrimaryButton::chrome(const AppButtonPalette& palette, bool pressed,
                                                       bool hovering) const {
    return AutomationButtonChrome::primary(palette, pressed, hovering);
}

AutomationSecondaryButton::AutomationSecondaryButton(AutomationSecondaryButtonConfiguration configuration,
                                                     QWidget* parent)
    : AutomationPushButton(configuration.geometry, AutomationButtonLabelLayout::secondary(configuration),
                           configuration.action, parent)
    , m_configuration(std::move(configuration)) {
    finishSetUp();
}

AutomationButtonChrome AutomationSecondaryButton::chrome(const AppButtonPalette& palette, bool pressed,
                                                         bool hovering) const {
    return AutomationButtonChrome::secondary(palette, pressed, hovering);
}

} // namespace mivo
