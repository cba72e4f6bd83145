#include "ui/controls/rule_inline_control_shell.h"

#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mivo {

QFont ruleInlineControlFont() { return systemFont(RuleInlineControlMetrics::fontSize, QFont::DemiBold); }

RuleInlineControlChrome RuleInlineControlChrome::make(const AppPalette& palette, bool isActive,
                                                      bool isHovering) {
    const AppInlineControlPalette& colors = palette.inlineControl;
    return {
        isActive ? colors.activeBackground : colors.background,
        isHovering && !isActive ? colors.hoverOverlay : QColor(Qt::transparent),
        isActive     ? colors.activeBorder
        : isHovering ? colors.hoverBorder
                     : QColor(Qt::transparent),
    };
}

void RuleInlineControlChrome::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = RuleInlineControlMetrics::cornerRadius;
    painter.setBrush(background);
    painter.drawRoundedRect(rect, radius, radius);
    if (hoverOverlay.alpha() > 0) {
        painter.setBrush(hoverOverlay);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (border.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    painter.restore();
}

RuleInlineControlShell::RuleInlineControlShell(bool hasTrailingAccessory, int height, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setSpacing(0);
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    setHasTrailingAccessory(hasTrailingAccessory);
    setMinimumHeight(height);
    // As wide as its content wants, narrower only where a row has no more room (its text labels
    // then cut their texts short).
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void RuleInlineControlShell::setActive(bool active) {
    if (m_active != active) {
        m_active = active;
        update();
    }
}

void RuleInlineControlShell::setHovering(bool hovering) {
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

void RuleInlineControlShell::setHasTrailingAccessory(bool hasTrailingAccessory) {
    m_layout->setContentsMargins(RuleInlineControlMetrics::leadingPadding, 0,
                                 hasTrailingAccessory ? 0 : RuleInlineControlMetrics::trailingPadding, 0);
}

RuleInlineControlChrome RuleInlineControlShell::chrome() const {
    return RuleInlineControlChrome::make(appPaletteOf(this), m_active, m_hovering);
}

void RuleInlineControlShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    chrome().paint(painter, QRectF(rect()));
}

bool RuleInlineControlShell::event(QEvent* event) {
    if (event->type() == UiEnvironment::changeEventType()) {
        update();
    }
    return QWidget::event(event);
}

RuleInlineSelectableButton::RuleInlineSelectableButton(std::function<void()> action,
                                                       bool hasTrailingAccessory, QWidget* parent)
    : RuleInlineControlShell(hasTrailingAccessory, RuleInlineControlMetrics::height, parent)
    , m_action(std::move(action)) {
    contentLayout()->setSpacing(RuleInlineControlMetrics::contentSpacing);
    setFont(ruleInlineControlFont());
    setCursor(Qt::ArrowCursor);
}

void RuleInlineSelectableButton::enterEvent(QEnterEvent*) { setHovering(true); }

void RuleInlineSelectableButton::leaveEvent(QEvent*) { setHovering(false); }

void RuleInlineSelectableButton::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RuleInlineSelectableButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = std::exchange(m_pressed, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_action) {
        m_action();
    }
}

RuleInlineAccessoryLook RuleInlineAccessoryLook::make(const AppPalette& palette, bool isHovering,
                                                      bool isPressed) {
    if (isPressed || isHovering) {
        return {withOpacity(palette.label(), 0.74), withOpacity(palette.label(), isPressed ? 0.1 : 0.07)};
    }
    return {palette.secondaryText, QColor(Qt::transparent)};
}

RuleInlineAccessoryButton::RuleInlineAccessoryButton(QString systemName, QString help,
                                                     std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_action(std::move(action)) {
    setFixedSize(RuleInlineControlMetrics::accessorySide, RuleInlineControlMetrics::accessorySide);
    if (m_action) {
        setToolTip(help);
        setAccessibleName(help);
    }
}

void RuleInlineAccessoryButton::setSystemName(QString systemName) {
    m_systemName = std::move(systemName);
    update();
}

bool RuleInlineAccessoryButton::showsHoverLook() const {
    if (m_hovering) {
        return true;
    }
    for (const QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (NativeMenuButton::isHovering(ancestor)) {
            return true;
        }
    }
    return false;
}

RuleInlineAccessoryLook RuleInlineAccessoryButton::look() const {
    return RuleInlineAccessoryLook::make(appPaletteOf(this), showsHoverLook(), m_pressed);
}

QSize RuleInlineAccessoryButton::sizeHint() const {
    return {RuleInlineControlMetrics::accessorySide, RuleInlineControlMetrics::accessorySide};
}

void RuleInlineAccessoryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = appPaletteOf(this);
    const RuleInlineAccessoryLook accessoryLook = look();
    const QRectF box(0, 0, RuleInlineControlMetrics::accessorySide, RuleInlineControlMetrics::accessorySide);
    if (accessoryLook.background.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accessoryLook.background);
        painter.drawRoundedRect(box, RuleInlineControlMetrics::cornerRadius,
                                RuleInlineControlMetrics::cornerRadius);
    }
    const qreal dividerTop = (box.height() - RuleInlineControlMetrics::dividerHeight) / 2;
    painter.fillRect(QRectF(0, dividerTop, 1, RuleInlineControlMetrics::dividerHeight),
                     withOpacity(palette.secondaryText, 0.1));
    const qreal side = RuleInlineControlMetrics::accessorySymbolSize;
    paintSymbol(painter, QRectF((box.width() - side) / 2, (box.height() - side) / 2, side, side),
                m_systemName, accessoryLook.foreground);
}

void RuleInlineAccessoryButton::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void RuleInlineAccessoryButton::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void RuleInlineAccessoryButton::mousePressEvent(QMouseEvent* event) {
    if (!m_action) {
        // Decoration: the click belongs to the control around it.
        event->ignore();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void RuleInlineAccessoryButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_action) {
        event->ignore();
        return;
    }
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    if (wasPressed && rect().contains(event->position().toPoint())) {
        m_action();
    }
}

RuleInlineDropdownAccessory::RuleInlineDropdownAccessory(bool isExpanded, QWidget* parent)
    : RuleInlineAccessoryButton(isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                QString(), {}, parent) {}

void RuleInlineDropdownAccessory::setExpanded(bool isExpanded) {
    setSystemName(isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
}

NativeMenuButton* makeRuleInlineMenuButton(QList<FloatingContextMenuItem> items,
                                           NativeMenuPresentationAnchor anchor, QWidget* label,
                                           QWidget* parent) {
    return new NativeMenuButton(
        std::move(items), anchor,
        NativeMenuButtonHoverRegion::trailing(RuleInlineControlMetrics::accessorySide), label, parent);
}

NativeMenuButton* installRuleInlinePullDownMenu(QWidget& host, QWidget* content) {
    auto* shell = new RuleInlineControlShell(true);
    shell->contentLayout()->addWidget(content);
    shell->contentLayout()->addSpacing(RuleInlineControlMetrics::trailingPadding);
    shell->contentLayout()->addWidget(new RuleInlineDropdownAccessory(false));
    auto* button = new NativeMenuButton({}, NativeMenuPresentationAnchor::controlLeading,
                                        NativeMenuButtonHoverRegion::none(), shell);
    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    host.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

NativeMenuButton* makeRuleInlineDropdownMenuButton(QList<FloatingContextMenuItem> items,
                                                   NativeMenuPresentationAnchor anchor, bool isExpanded,
                                                   QWidget* parent) {
    return new NativeMenuButton(std::move(items), anchor, NativeMenuButtonHoverRegion::entireControl(),
                                new RuleInlineDropdownAccessory(isExpanded), parent);
}

RuleInlineTextLabel::RuleInlineTextLabel(QWidget* parent)
    : QWidget(parent) {
    setFont(ruleInlineControlFont());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void RuleInlineTextLabel::setText(const QString& text) {
    if (m_text != text) {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

void RuleInlineTextLabel::setColor(const QColor& color) {
    if (m_color != color) {
        m_color = color;
        update();
    }
}

void RuleInlineTextLabel::setMinimumTextWidth(qreal width) {
    m_minimumWidth = width;
    updateGeometry();
}

void RuleInlineTextLabel::setMaximumTextWidth(std::optional<qreal> width) {
    m_maximumWidth = width;
    updateGeometry();
}

void RuleInlineTextLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void RuleInlineTextLabel::setWraps(bool wraps) {
    if (m_wraps == wraps) {
        return;
    }
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps);
    // A layout holds a fixed height at the size hint's: the lines need room to grow.
    policy.setVerticalPolicy(wraps ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

bool RuleInlineTextLabel::wrapsAt(qreal width) const {
    return m_wraps && QFontMetricsF(font()).horizontalAdvance(m_text) > width;
}

int RuleInlineTextLabel::heightForWidth(int width) const {
    if (!wrapsAt(width)) {
        return RuleInlineControlMetrics::height;
    }
    const QFontMetricsF metrics(font());
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, width, 10'000),
                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
    // The lines keep the single line's space above and below them.
    return std::max(RuleInlineControlMetrics::height,
                    int(std::ceil(lines.height() + RuleInlineControlMetrics::height - metrics.height())));
}

qreal RuleInlineTextLabel::textWidth() const {
    qreal width = std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text));
    if (m_maximumWidth) {
        width = std::min(width, *m_maximumWidth);
    }
    return std::max(width, m_minimumWidth);
}

QString RuleInlineTextLabel::shownText() const {
    if (m_wraps && (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible)) &&
        wrapsAt(width())) {
        // Broken into lines, every word whole while the widest fits.
        const QFontMetricsF metrics(font());
        const QStringList words = m_text.split(u' ', Qt::SkipEmptyParts);
        const bool fits = std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
            return metrics.horizontalAdvance(word) <= width();
        });
        if (fits) {
            return m_text;
        }
    }
    qreal room = m_maximumWidth.value_or(std::numeric_limits<qreal>::max());
    // Before the first layout the label has no width of its own yet.
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible)) {
        room = std::min(room, qreal(width()));
    }
    const QFontMetricsF metrics(font());
    if (metrics.horizontalAdvance(m_text) <= room) {
        return m_text;
    }
    return metrics.elidedText(m_text, Qt::ElideRight, room);
}

QSize RuleInlineTextLabel::sizeHint() const {
    return {int(std::ceil(textWidth())), RuleInlineControlMetrics::height};
}

QSize RuleInlineTextLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    if (m_wraps) {
        // Room for its widest word: narrower, the word is cut.
        qreal widest = 0;
        for (const QString& word : m_text.split(u' ', Qt::SkipEmptyParts)) {
            widest = std::max(widest, metrics.horizontalAdvance(word));
        }
        return {int(std::ceil(std::min(textWidth(), widest))), RuleInlineControlMetrics::height};
    }
    const qreal shortest = m_text.isEmpty() ? 0 : metrics.horizontalAdvance(m_text.left(1) + QChar(0x2026));
    return {int(std::ceil(std::min(textWidth(), shortest))), RuleInlineControlMetrics::height};
}

void RuleInlineTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    const QString shown = shownText();
    if (wrapsAt(width()) && shown == m_text) {
        painter.drawText(QRectF(rect()), int(m_alignment | Qt::AlignVCenter) | Qt::TextWordWrap, shown);
        return;
    }
    painter.drawText(QRectF(rect()), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

FloatingContextMenuItem ruleInlinePickerMenuItem(QString title, bool isSelected,
                                                 std::function<void()> action) {
    FloatingContextMenuItem item;
    item.title = std::move(title);
    if (isSelected) {
        item.systemImage = QStringLiteral("checkmark");
    }
    item.action = std::move(action);
    return item;
}

FloatingContextMenuItem ruleInlineDisabledMenuItem(QString title) {
    FloatingContextMenuItem item;
    item.title = std::move(title);
    item.isEnabled = false;
    return item;
}

} // namespace mivo
