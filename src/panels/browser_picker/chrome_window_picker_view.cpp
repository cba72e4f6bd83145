#include "panels/browser_picker/chrome_window_picker_view.h"

#include "panels/browser_picker/chrome_favicon_loader.h"
#include "panels/browser_picker/chrome_window_picker_state.h"
#include "panels/browser_picker/chrome_window_picker_tips.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/environment/app_ui_text.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>

namespace mivo {

namespace {

using Kind = ChromeWindowPickerRow::Kind;
using namespace chrome_window_picker_metrics;

constexpr int padding = 8;
constexpr int footerHeight = 24;
constexpr int footerGap = 6;
constexpr int hintHeight = 22;
constexpr qreal iconSide = 16;
constexpr qreal iconSpacing = 8;

bool isIndented(Kind kind) {
    return kind == Kind::loadingGroup || kind == Kind::tab || kind == Kind::loadingTab;
}

QCoro::Task<void> loadFavicon(QPointer<ChromeWindowPickerList> list, ChromeFaviconLoader* loader, QString url,
                              std::function<void(const QString&, std::optional<QImage>)> store) {
    std::optional<QImage> image = co_await loader->image(url);
    if (list) {
        store(url, std::move(image));
    }
}

/// The "Tips" hint: a symbol and a link-coloured word, with the bubble's anchor over it.
class TipsHint final : public QWidget {
public:
    explicit TipsHint(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = appPaletteOf(this);
        const QColor color =
            underMouse() ? palette.buttons.linkHoverForeground : palette.buttons.linkForeground;
        const qreal side = 11;
        paintSymbol(painter, QRectF(0, (height() - side) / 2, side, side), u"info.circle", color);
        painter.setFont(systemFont(11, QFont::Medium));
        painter.setPen(color);
        painter.drawText(QRectF(side + 4, 0, width() - side - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         appUIText(QStringLiteral("Tips")));
    }
};

/// A row that only tells something: no icon of a page, no click.
ChromeWindowPickerRow infoRow(Kind kind, QString id, QString title) {
    return {kind, std::move(id), std::move(title), {}, false, std::nullopt};
}

} // namespace

QString browserDisplayName(BrowserWindowPickerBackend browser) {
    return browser == BrowserWindowPickerBackend::safari ? QStringLiteral("Safari")
                                                         : QStringLiteral("Chrome");
}

QList<ChromeWindowPickerRow> chromeWindowPickerRows(const ChromeWindowPickerState& state) {
    QList<ChromeWindowPickerRow> rows;
    const QString browser = browserDisplayName(state.browser);
    if (!state.isShowingTabs) {
        if (state.windows.isEmpty()) {
            rows.append(
                infoRow(Kind::empty, {}, appUIText(QStringLiteral("No %1 windows available")).arg(browser)));
        }
        for (const ChromeWindowSnapshot& window : state.windows) {
            if (state.loadingWindowIDs.contains(window.id)) {
                rows.append(
                    infoRow(Kind::loadingWindow, window.id, appUIText(QStringLiteral("Loading Window…"))));
                continue;
            }
            rows.append(
                {Kind::window, window.id,
                 window.activeTabTitle.isEmpty() ? QStringLiteral("Untitled Window") : window.activeTabTitle,
                 window.activeTabURL, state.highlightedID == window.id,
                 ChromeWindowPickerSelection{window.id, std::nullopt}});
        }
        return rows;
    }
    if (state.windows.isEmpty()) {
        rows.append(infoRow(Kind::empty, {}, appUIText(QStringLiteral("No %1 tabs available")).arg(browser)));
    }
    for (qsizetype at = 0; at < state.windows.size(); ++at) {
        const ChromeWindowSnapshot& window = state.windows[at];
        rows.append(
            infoRow(Kind::groupHeader, window.id, appUIText(QStringLiteral("Window %1")).arg(at + 1)));
        if (state.loadingWindowIDs.contains(window.id)) {
            rows.append(infoRow(Kind::loadingGroup, window.id, appUIText(QStringLiteral("Loading tabs…"))));
            continue;
        }
        for (const ChromeTabSnapshot& tab : state.tabs) {
            if (tab.windowID != window.id) {
                continue;
            }
            if (state.loadingTabIDs.contains(tab.id)) {
                rows.append(infoRow(Kind::loadingTab, tab.id, appUIText(QStringLiteral("Loading Tab…"))));
                continue;
            }
            rows.append({Kind::tab, tab.id, tab.title.isEmpty() ? QStringLiteral("Untitled Tab") : tab.title,
                         tab.url, state.highlightedTabID == tab.id,
                         ChromeWindowPickerSelection{tab.windowID, tab.index}});
        }
    }
    return rows;
}

ChromeWindowPickerList::ChromeWindowPickerList(const ChromeWindowPickerState& state,
                                               ChromeWindowPickerActions actions,
                                               ChromeFaviconLoader& favicons, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_favicons(favicons) {
    setMouseTracking(true);
    refresh();
}

void ChromeWindowPickerList::refresh() {
    m_rows = chromeWindowPickerRows(m_state);
    const bool tabsShown = m_state.isShowingTabs;
    const std::optional<QString>& highlight = tabsShown ? m_state.highlightedTabID : m_state.highlightedID;
    const std::optional<QString>& shown = tabsShown ? m_shownTabHighlight : m_shownHighlight;
    // A new highlight, or the tabs just shown with one, comes to the middle.
    if ((highlight && highlight != shown) || (tabsShown && !m_shownTabs && highlight)) {
        for (qsizetype at = 0; at < m_rows.size(); ++at) {
            if (m_rows[at].selection && m_rows[at].id == *highlight) {
                scrollTo(at);
                break;
            }
        }
    }
    m_shownHighlight = m_state.highlightedID;
    m_shownTabHighlight = m_state.highlightedTabID;
    m_shownTabs = tabsShown;
    clampScroll();
    update();
}

QRect ChromeWindowPickerList::rowRect(qsizetype index) const {
    return {0, int(std::lround(rowHeight * qreal(index) - m_scroll)), width(), rowHeight};
}

qsizetype ChromeWindowPickerList::rowAt(const QPoint& point) const {
    if (!rect().contains(point)) {
        return -1;
    }
    const qsizetype index = qsizetype(std::floor((point.y() + m_scroll) / rowHeight));
    return index >= 0 && index < m_rows.size() ? index : -1;
}

void ChromeWindowPickerList::scrollTo(qsizetype index) {
    m_scroll = rowHeight * (qreal(index) + 0.5) - height() * 0.5;
    clampScroll();
}

void ChromeWindowPickerList::clampScroll() {
    const qreal limit = std::max<qreal>(0, rowHeight * qreal(m_rows.size()) - height());
    m_scroll = std::clamp<qreal>(m_scroll, 0, limit);
}

std::optional<QImage> ChromeWindowPickerList::favicon(const QString& url) const {
    const auto found = m_loadedFavicons.constFind(url);
    return found == m_loadedFavicons.constEnd() ? std::nullopt : std::optional(*found);
}

void ChromeWindowPickerList::requestFavicon(const QString& url) {
    if (m_requestedFavicons.contains(url)) {
        return;
    }
    m_requestedFavicons.insert(url);
    const QPointer<ChromeWindowPickerList> self(this);
    [[maybe_unused]] auto running =
        loadFavicon(self, &m_favicons, url, [self](const QString& page, std::optional<QImage> image) {
            if (image) {
                self->m_loadedFavicons.insert(page, *image);
                self->update();
            }
        });
}

void ChromeWindowPickerList::paintIcon(QPainter& painter, const QRectF& rect,
                                       const ChromeWindowPickerRow& row) const {
    if (const auto found = m_loadedFavicons.constFind(row.url); found != m_loadedFavicons.constEnd()) {
        painter.drawImage(rect, *found);
        return;
    }
    // The browser's own icon stands in for a site without one.
    const QIcon icon = QIcon::fromTheme(m_state.browser == BrowserWindowPickerBackend::safari
                                            ? QStringLiteral("safari")
                                            : QStringLiteral("google-chrome"));
    if (!icon.isNull()) {
        icon.paint(&painter, rect.toAlignedRect());
        return;
    }
    const AppPalette& palette = appPaletteOf(this);
    paintSymbol(painter, rect, u"macwindow", row.highlighted ? QColor(Qt::white) : palette.secondaryText);
}

void ChromeWindowPickerList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = appPaletteOf(this);
    for (qsizetype at = 0; at < m_rows.size(); ++at) {
        const QRect frame = rowRect(at);
        if (!frame.intersects(rect())) {
            continue;
        }
        const ChromeWindowPickerRow& row = m_rows[at];
        if (row.highlighted || (row.kind == Kind::window && m_hoveredWindowID == row.id)) {
            QColor fill = palette.activeForeground;
            if (!row.highlighted) {
                fill.setAlphaF(0.18);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(frame), 8, 8);
        }
        const qreal left = frame.x() + (isIndented(row.kind) ? 28 : 12);
        const qreal right = frame.right() - 12;
        const QRectF icon(left, frame.y() + (rowHeight - iconSide) / 2, iconSide, iconSide);
        qreal textLeft = left;
        switch (row.kind) {
        case Kind::window:
        case Kind::tab:
            requestFavicon(row.url);
            paintIcon(painter, icon, row);
            textLeft = icon.right() + iconSpacing;
            break;
        case Kind::loadingWindow:
        case Kind::loadingGroup:
        case Kind::loadingTab: {
            // A small progress mark.
            QPen pen(palette.secondaryText, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(icon.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
            textLeft = icon.right() + iconSpacing;
            break;
        }
        case Kind::empty:
        case Kind::groupHeader:
            break;
        }
        QColor color = palette.secondaryText;
        QFont font = systemFont(13);
        if (row.kind == Kind::window || row.kind == Kind::tab) {
            color = row.highlighted ? QColor(Qt::white) : palette.primaryText;
        } else if (row.kind == Kind::groupHeader) {
            font = systemFont(13, QFont::DemiBold);
        }
        painter.setFont(font);
        painter.setPen(color);
        const QRectF text(textLeft, frame.y(), right - textLeft, rowHeight);
        // Titles come from web pages: plain text, cut to one line.
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(row.title, Qt::ElideRight, int(text.width())));
    }
}

void ChromeWindowPickerList::mouseMoveEvent(QMouseEvent* event) {
    const qsizetype at = rowAt(event->position().toPoint());
    const std::optional<QString> hovered =
        at >= 0 && m_rows[at].kind == Kind::window ? std::optional(m_rows[at].id) : std::nullopt;
    if (hovered != m_hoveredWindowID) {
        m_hoveredWindowID = hovered;
        update();
    }
}

void ChromeWindowPickerList::mousePressEvent(QMouseEvent* event) {
    // Taken, so that a press on a row does not move the panel.
    event->accept();
}

void ChromeWindowPickerList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const qsizetype at = rowAt(event->position().toPoint());
    if (at >= 0 && m_rows[at].selection && m_actions.select) {
        const ChromeWindowPickerSelection selection = *m_rows[at].selection;
        m_actions.select(selection);
    }
}

void ChromeWindowPickerList::leaveEvent(QEvent*) {
    if (m_hoveredWindowID) {
        m_hoveredWindowID.reset();
        update();
    }
}

void ChromeWindowPickerList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * rowHeight * 3;
    m_scroll -= delta;
    clampScroll();
    update();
}

void ChromeWindowPickerList::resizeEvent(QResizeEvent*) { clampScroll(); }

ChromeWindowPickerView::ChromeWindowPickerView(ChromeWindowPickerState& state,
                                               ChromeWindowPickerActions actions,
                                               ChromeFaviconLoader& favicons, Settings& settings,
                                               ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent)
    , m_state(state) {
    const std::function<void()> cancel = actions.cancel;
    m_list = new ChromeWindowPickerList(state, std::move(actions), favicons, this);
    m_tipsHint = new TipsHint(this);
    m_tipsAnchor = new ChromeWindowPickerTipsTooltipAnchor(settings, themeManager, {}, m_tipsHint);
    m_spaceKey = new ChromeWindowPickerShortcutKey(QStringLiteral("Space"), 10, this);
    m_escKey = new ChromeWindowPickerShortcutKey(QStringLiteral("Esc"), 10, this);
    AutomationLinkButtonConfiguration dismiss;
    dismiss.title = QStringLiteral("Dismiss");
    dismiss.action = [cancel] {
        if (cancel) {
            cancel();
        }
    };
    dismiss.fontSize = 11;
    dismiss.fontWeight = QFont::Medium;
    m_dismiss = new AutomationLinkButton(std::move(dismiss), this);
    m_tipsAnchor->setTips(chromeWindowPickerTips(state.browser));
    connect(&state, &ChromeWindowPickerState::changed, this, &ChromeWindowPickerView::stateChanged);
    setFixedWidth(contentWidth + 2 * padding);
    layoutChildren();
}

QRect ChromeWindowPickerView::contentRect() const {
    return rect().adjusted(padding, padding, -padding, -padding);
}

QString ChromeWindowPickerView::spaceHintText() const {
    return m_state.isShowingTabs ? QStringLiteral("Show Windows") : QStringLiteral("Show Tabs");
}

void ChromeWindowPickerView::stateChanged() {
    m_tipsAnchor->setTips(chromeWindowPickerTips(m_state.browser));
    layoutChildren();
    update();
}

void ChromeWindowPickerView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ChromeWindowPickerView::layoutChildren() {
    const QRect content = contentRect();
    const int footerTop = content.bottom() + 1 - footerHeight;
    const int listBottom = footerTop - footerGap - 1;
    m_list->setGeometry(content.x(), content.y(), content.width(), std::max(0, listBottom - content.y()));
    m_list->refresh();
    // Three hints, an equal share of the width each.
    const QRect footer(content.x() + 12, footerTop, content.width() - 24, footerHeight);
    const int share = footer.width() / 3;
    const int hintTop = footer.y() + (footerHeight - hintHeight) / 2;
    const int tipsWidth =
        11 + 4 +
        QFontMetrics(systemFont(11, QFont::Medium)).horizontalAdvance(appUIText(QStringLiteral("Tips")));
    m_tipsHint->setGeometry(footer.x(), hintTop, tipsWidth + 2, hintHeight);
    m_tipsAnchor->setGeometry(m_tipsHint->rect());
    const int spaceText = QFontMetrics(systemFont(11)).horizontalAdvance(spaceHintText());
    const int spaceWidth = m_spaceKey->width() + 5 + spaceText;
    m_spaceKey->move(footer.x() + share + (share - spaceWidth) / 2, hintTop);
    const QSize dismiss = m_dismiss->sizeHint();
    const int escWidth = m_escKey->width() + 5 + dismiss.width();
    const int escLeft = footer.right() + 1 - escWidth;
    m_escKey->move(escLeft, hintTop);
    m_dismiss->setGeometry(escLeft + m_escKey->width() + 5, hintTop + (hintHeight - dismiss.height()) / 2,
                           dismiss.width(), dismiss.height());
}

void ChromeWindowPickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppPalette& palette = appPaletteOf(this);
    const QRect content = contentRect();
    const int footerTop = content.bottom() + 1 - footerHeight;
    QColor divider = palette.secondaryText;
    divider.setAlphaF(0.45 * divider.alphaF() * 0.5);
    painter.fillRect(QRect(content.x(), footerTop - footerGap - 1, content.width(), 1), divider);
    // The Space hint's words beside its key cap.
    painter.setFont(systemFont(11));
    painter.setPen(palette.secondaryText);
    const QRect key = m_spaceKey->geometry();
    painter.drawText(QRect(key.right() + 1 + 5, key.y(), 200, key.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     spaceHintText());
}

} // namespace mivo
