#include "panels/browser_picker/chrome_window_picker_tips.h"

#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace mivo {

namespace {

constexpr qreal keyCapHeight = 22;
constexpr qreal keyCapMinimumWidth = 28;
constexpr qreal keyCapPadding = 7;
constexpr qreal lineHeight = 22;
constexpr qreal lineSpacing = 4;
constexpr qreal keyTitleSpacing = 14;
constexpr qreal bubbleCornerRadius = 12;
constexpr qreal bubbleMargin = 40;
constexpr qreal screenInset = 8;

QFont tipTitleFont() { return systemFont(12); }

void paintKeyCap(QPainter& painter, const QRectF& rect, const QString& title, qreal fontSize,
                 const AppPalette& palette) {
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette.activeForeground;
    fill.setAlphaF(0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 8, 8);
    QColor border = palette.activeForeground;
    border.setAlphaF(0.28);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    painter.setFont(ChromeWindowPickerShortcutKey::titleFont(fontSize));
    painter.setPen(palette.primaryText);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
}

} // namespace

ChromeWindowPickerShortcutKey::ChromeWindowPickerShortcutKey(QString title, qreal fontSize, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_fontSize(fontSize) {
    setFixedSize(sizeHint());
}

QFont ChromeWindowPickerShortcutKey::titleFont(qreal fontSize) {
    return systemFont(fontSize, QFont::DemiBold);
}

int ChromeWindowPickerShortcutKey::widthFor(const QString& title, qreal fontSize) {
    const qreal text = QFontMetricsF(titleFont(fontSize)).horizontalAdvance(title);
    return int(std::ceil(std::max(text + 2 * keyCapPadding, keyCapMinimumWidth)));
}

QSize ChromeWindowPickerShortcutKey::sizeHint() const {
    return {widthFor(m_title, m_fontSize), int(keyCapHeight)};
}

void ChromeWindowPickerShortcutKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintKeyCap(painter, QRectF(rect()), m_title, m_fontSize, appPaletteOf(this));
}

QList<ChromeWindowPickerTip> chromeWindowPickerTips(BrowserWindowPickerBackend browser) {
    const bool safari = browser == BrowserWindowPickerBackend::safari;
    return {
        {QStringLiteral("↑ ↓"), QStringLiteral("Move Selection")},
        {QStringLiteral("↵"), QStringLiteral("Switch to Window/Tab")},
        {QStringLiteral("Ctrl+N"), QStringLiteral("New Window")},
        {QStringLiteral("Ctrl+Shift+N"),
         safari ? QStringLiteral("New Private Window") : QStringLiteral("New Incognito Window")},
        {QStringLiteral("Ctrl+T"), QStringLiteral("New Tab in Selected Window")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Reload Tab")},
        {QStringLiteral("Ctrl+W"), QStringLiteral("Close Window/Tab")},
    };
}

ChromeWindowPickerTipsTooltipLayout
ChromeWindowPickerTipsTooltipLayout::of(const QList<ChromeWindowPickerTip>& tips) {
    const QFontMetricsF keyMetrics(ChromeWindowPickerShortcutKey::titleFont(11));
    const QFontMetricsF titleMetrics(tipTitleFont());
    qreal keyWidth = 0;
    qreal titleWidth = 0;
    for (const ChromeWindowPickerTip& tip : tips) {
        keyWidth = std::max(keyWidth, std::ceil(keyMetrics.horizontalAdvance(tip.key)) + 2 * keyCapPadding);
        titleWidth = std::max(titleWidth, std::ceil(titleMetrics.horizontalAdvance(tip.title)));
    }
    const qsizetype count = tips.size();
    ChromeWindowPickerTipsTooltipLayout layout;
    layout.keyColumnWidth = std::max(keyWidth, keyCapMinimumWidth);
    layout.contentSize = {keyTitleSpacing + layout.keyColumnWidth + titleWidth,
                          count == 0 ? 0 : lineHeight * qreal(count) + lineSpacing * qreal(count - 1)};
    layout.bubbleSize = layout.contentSize + QSizeF(20, 17);
    layout.windowSize = layout.bubbleSize + QSizeF(2 * bubbleMargin, 2 * bubbleMargin);
    return layout;
}

QPoint ChromeWindowPickerTipsTooltipLayout::origin(const QRect& anchor, const QRect& visible) const {
    const qreal width = windowSize.width();
    const qreal height = windowSize.height();
    // The bubble's right edge 6 points left of the hint, its middle on the hint's.
    qreal x = anchor.x() - 6 - bubbleSize.width() - bubbleMargin;
    qreal y = QRectF(anchor).center().y() - height * 0.5;
    x = std::max(x, visible.x() + screenInset);
    y = std::max(y, visible.y() + screenInset);
    x = std::min(x, visible.x() + visible.width() - width - screenInset);
    y = std::min(y, visible.y() + visible.height() - height - screenInset);
    return {int(std::lround(x)), int(std::lround(y))};
}

ChromeWindowPickerTipsTooltipView::ChromeWindowPickerTipsTooltipView(QList<ChromeWindowPickerTip> tips,
                                                                     Settings& settings,
                                                                     ThemeManager* themeManager) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                   Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* root = new AppThemeRoot(*this, themeManager, settings);
    connect(root, &AppThemeRoot::paletteChanged, this, qOverload<>(&QWidget::update));
    setTips(std::move(tips));
}

void ChromeWindowPickerTipsTooltipView::setTips(QList<ChromeWindowPickerTip> tips) {
    m_tips = std::move(tips);
    m_layout = ChromeWindowPickerTipsTooltipLayout::of(m_tips);
    resize(m_layout.windowSize.toSize());
    update();
}

void ChromeWindowPickerTipsTooltipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = appPaletteOf(this);
    const QRectF bubble(QPointF(bubbleMargin, bubbleMargin), m_layout.bubbleSize);
    paintFloatingOverlayFinish(painter, {bubble, bubbleCornerRadius}, palette, false);
    qreal y = bubble.y() + 8.5;
    const qreal x = bubble.x() + 10;
    for (const ChromeWindowPickerTip& tip : std::as_const(m_tips)) {
        const qreal capWidth =
            std::min<qreal>(ChromeWindowPickerShortcutKey::widthFor(tip.key, 11), m_layout.keyColumnWidth);
        paintKeyCap(painter, QRectF(x, y, capWidth, lineHeight), tip.key, 11, palette);
        const QRectF title(x + m_layout.keyColumnWidth + keyTitleSpacing, y,
                           m_layout.contentSize.width() - m_layout.keyColumnWidth - keyTitleSpacing,
                           lineHeight);
        painter.setFont(tipTitleFont());
        painter.setPen(palette.primaryText);
        painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, tip.title);
        y += lineHeight + lineSpacing;
    }
}

ChromeWindowPickerTipsTooltipAnchor::ChromeWindowPickerTipsTooltipAnchor(
    Settings& settings, ThemeManager* themeManager, std::function<QRect(QPoint)> visibleFrame,
    QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_themeManager(themeManager)
    , m_visibleFrame(std::move(visibleFrame)) {
    setAttribute(Qt::WA_Hover);
}

ChromeWindowPickerTipsTooltipAnchor::~ChromeWindowPickerTipsTooltipAnchor() { hideBubble(); }

void ChromeWindowPickerTipsTooltipAnchor::setTips(QList<ChromeWindowPickerTip> tips) {
    if (tips == m_tips) {
        return;
    }
    m_tips = std::move(tips);
    if (m_bubble) {
        m_bubble->setTips(m_tips);
        place();
    }
}

void ChromeWindowPickerTipsTooltipAnchor::showBubble() {
    if (m_bubble || m_tips.isEmpty() || !isVisible()) {
        return;
    }
    m_bubble = new ChromeWindowPickerTipsTooltipView(m_tips, m_settings, m_themeManager);
    place();
    m_bubble->show();
}

void ChromeWindowPickerTipsTooltipAnchor::hideBubble() {
    if (m_bubble) {
        m_bubble->hide();
        m_bubble->deleteLater();
        m_bubble = nullptr;
    }
}

void ChromeWindowPickerTipsTooltipAnchor::place() {
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    QRect visible;
    if (m_visibleFrame) {
        visible = m_visibleFrame(anchor.center());
    } else if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        visible = screen->availableGeometry();
    }
    m_bubble->move(m_bubble->layout().origin(anchor, visible));
}

void ChromeWindowPickerTipsTooltipAnchor::enterEvent(QEnterEvent*) { showBubble(); }

void ChromeWindowPickerTipsTooltipAnchor::leaveEvent(QEvent*) { hideBubble(); }

void ChromeWindowPickerTipsTooltipAnchor::hideEvent(QHideEvent*) { hideBubble(); }

} // namespace mivo
