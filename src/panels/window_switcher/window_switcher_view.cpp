#include "panels/window_switcher/window_switcher_view.h"

#include "panels/window_switcher/window_switcher_metrics.h"
#include "platform/keyboard_grab.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace mivo {

namespace metrics = window_switcher_metrics;

namespace {

constexpr qreal kCornerRadius = 8;
constexpr qreal kHintSpacing = 12;
constexpr qreal kKeySpacing = 5;
constexpr qreal kHintHeight = 22;
constexpr qreal kFooterInset = 12;

QFont footerFont() { return systemFont(11, QFont::Medium); }
QFont keyCapFont() { return systemFont(10, QFont::DemiBold); }

void paintRounded(QPainter& painter, const QRectF& rect, const QColor& fill) {
    if (fill.alpha() == 0) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, kCornerRadius, kCornerRadius);
}

/// A rounded outline drawn inside `rect`.
void strokeRounded(QPainter& painter, const QRectF& rect, const QColor& color, qreal width) {
    if (color.alpha() == 0) {
        return;
    }
    const qreal inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset,
                            kCornerRadius - inset);
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, Qt::Alignment alignment = Qt::AlignLeft) {
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

bool isVertical(const WindowSwitcherState& state) {
    return state.layout == WindowSwitcherPresentationLayout::vertical;
}

} // namespace

qreal window_switcher_shortcut_key::width(const QString& title) {
    return std::max<qreal>(21, std::ceil(QFontMetricsF(keyCapFont()).horizontalAdvance(title)) + 12);
}

void window_switcher_shortcut_key::paint(QPainter& painter, const QRectF& rect, const QString& title,
                                         const AppPalette& palette) {
    paintRounded(painter, rect, withOpacity(palette.secondaryText, 0.1));
    strokeRounded(painter, rect, withOpacity(palette.secondaryText, 0.12), 0.5);
    painter.setFont(keyCapFont());
    painter.setPen(withOpacity(palette.primaryText, 0.76));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
}

WindowSwitcherSearchField::WindowSwitcherSearchField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setFont(systemFont(13));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void WindowSwitcherSearchField::keyPressEvent(QKeyEvent* event) {
    // Keys are read by their stored code: Escape is 53 whatever the layout calls it.
    const std::optional<GrabbedKeyEvent> read = KeyboardGrab::readKeyEvent(*event);
    if (read && read->key && read->key->keyCode == 53) {
        emit exitRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

WindowSwitcherView::WindowSwitcherView(WindowSwitcherState& state, WindowSwitcherCallbacks callbacks,
                                       QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_callbacks(std::move(callbacks))
    , m_searchField(new WindowSwitcherSearchField(this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_searchField->hide();
    // Titles are plain text everywhere; the field takes what is typed as it stands.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text == m_state.searchQuery) {
            return;
        }
        m_state.searchQuery = text;
        m_state.highlightedIndex =
            m_state.filteredItems().isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
        m_state.publish();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_state.highlightedIndex && m_callbacks.select) {
            m_callbacks.select(*m_state.highlightedIndex);
        }
    });
    connect(m_searchField, &WindowSwitcherSearchField::exitRequested, this, [this] {
        if (m_callbacks.endSearch) {
            m_callbacks.endSearch();
        }
    });
    connect(&m_state, &WindowSwitcherState::changed, this, &WindowSwitcherView::onStateChanged);
    connect(&m_state, &WindowSwitcherState::iconsChanged, this, qOverload<>(&QWidget::update));
    onStateChanged();
}

QSize WindowSwitcherView::sizeHint() const {
    const int padding = 2 * metrics::contentPadding;
    return {metrics::contentWidth(m_state.layout) + padding, contentHeight() + padding};
}

int WindowSwitcherView::contentHeight() const {
    return metrics::itemAreaHeight(m_state.items.size(), m_state.layout) + metrics::belowItemArea;
}

QRect WindowSwitcherView::itemAreaRect() const {
    return {metrics::contentPadding, metrics::contentPadding, metrics::contentWidth(m_state.layout),
            metrics::itemAreaHeight(m_state.items.size(), m_state.layout)};
}

QRectF WindowSwitcherView::itemRect(qsizetype index) const {
    const QRect area = itemAreaRect();
    if (isVertical(m_state)) {
        return QRectF(area.left(), area.top() + qreal(index) * metrics::rowHeight - m_scrollOffset,
                      area.width(), metrics::rowHeight);
    }
    const qsizetype row = index / metrics::gridColumns;
    const qsizetype column = index % metrics::gridColumns;
    const qreal left =
        area.left() + kFooterInset + qreal(column) * (metrics::cellWidth + metrics::gridSpacing);
    const qreal top = area.top() + metrics::gridSpacing +
                      qreal(row) * (metrics::cellHeight + metrics::gridSpacing) - m_scrollOffset;
    return QRectF(left, top, metrics::cellWidth, metrics::cellHeight);
}

std::optional<qsizetype> WindowSwitcherView::itemAt(QPointF point) const {
    if (!itemAreaRect().contains(point.toPoint())) {
        return std::nullopt;
    }
    const qsizetype count = m_state.filteredItems().size();
    for (qsizetype i = 0; i < count; ++i) {
        if (itemRect(i).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

QRectF WindowSwitcherView::footerRect() const {
    const QRect area = itemAreaRect();
    const qreal top = area.bottom() + 1 + metrics::dividerHeight + metrics::footerTopPadding;
    return QRectF(area.left() + kFooterInset, top, area.width() - 2 * kFooterInset, metrics::footerHeight);
}

WindowSwitcherView::FooterLayout WindowSwitcherView::footerLayout() const {
    const bool vertical = isVertical(m_state);
    const bool hold = m_state.mode.kind == WindowSwitcherInteractionMode::Kind::hold;
    struct Hint {
        QStringList keys;
        QString label;
    };
    QList<Hint> modeHints;
    if (hold) {
        modeHints.append(
            {{m_state.mode.triggerKeyDisplay, vertical ? QStringLiteral("↓") : QStringLiteral("→")},
             QStringLiteral("Next")});
        modeHints.append({{QStringLiteral("Shift"), vertical ? QStringLiteral("↑") : QStringLiteral("←")},
                          QStringLiteral("Previous")});
        if (!vertical) {
            modeHints.append({{QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("Move by Row")});
        }
    } else {
        modeHints.append({vertical ? QStringList{QStringLiteral("↑↓")}
                                   : QStringList{QStringLiteral("↑"), QStringLiteral("↓"),
                                                 QStringLiteral("←"), QStringLiteral("→")},
                          QStringLiteral("Move")});
        modeHints.append({{QStringLiteral("Enter")}, QStringLiteral("Activate")});
    }

    const QRectF footer = footerRect();
    const qreal capTop = footer.center().y() - window_switcher_shortcut_key::height / 2;
    const QFontMetricsF text(footerFont());
    FooterLayout layout;
    qreal x = footer.left();
    const auto addText = [&](HintSegment::Kind kind, const QString& label) {
        const qreal width = std::ceil(text.horizontalAdvance(label));
        layout.segments.append(
            {kind, label, QRectF(x, footer.center().y() - kHintHeight / 2, width, kHintHeight)});
        x += width;
    };
    const auto addHint = [&](const Hint& hint) {
        const qreal start = x;
        for (const QString& key : hint.keys) {
            const qreal width = window_switcher_shortcut_key::width(key);
            layout.segments.append({HintSegment::Kind::keyCap, key,
                                    QRectF(x, capTop, width, window_switcher_shortcut_key::height)});
            x += width + kKeySpacing;
        }
        addText(HintSegment::Kind::label, hint.label);
        return QRectF(start, footer.center().y() - kHintHeight / 2, x - start, kHintHeight);
    };
    for (qsizetype i = 0; i < modeHints.size(); ++i) {
        if (i > 0) {
            x += kHintSpacing;
            addText(HintSegment::Kind::separator, tr("·"));
            x += kHintSpacing;
        }
        addHint(modeHints[i]);
    }
    x += kHintSpacing;
    addText(HintSegment::Kind::separator, tr("·"));
    x += kHintSpacing;
    layout.searchHint = addHint({{m_state.searchShortcutDisplay}, QStringLiteral("Search")});

    if (!hold) {
        const QString dismiss = tr("Dismiss");
        const qreal labelWidth = std::ceil(text.horizontalAdvance(dismiss));
        const qreal capWidth = window_switcher_shortcut_key::width(QStringLiteral("Esc"));
        const qreal start = footer.right() - labelWidth - kKeySpacing - capWidth;
        layout.segments.append({HintSegment::Kind::keyCap, QStringLiteral("Esc"),
                                QRectF(start, capTop, capWidth, window_switcher_shortcut_key::height)});
        const QRectF label(start + capWidth + kKeySpacing, footer.center().y() - kHintHeight / 2, labelWidth,
                           kHintHeight);
        layout.segments.append({HintSegment::Kind::label, dismiss, label});
        layout.dismiss = label;
    }
    return layout;
}

QRectF WindowSwitcherView::searchHintRect() const { return footerLayout().searchHint; }

std::optional<QRectF> WindowSwitcherView::dismissButtonRect() const { return footerLayout().dismiss; }

void WindowSwitcherView::onStateChanged() {
    const qsizetype capacity = metrics::visibleCapacity(m_state.layout);
    const QList<WindowSwitcherItem> filtered = m_state.filteredItems();
    if (m_state.presentationGeneration != m_seenGeneration || m_state.layout != m_seenLayout) {
        m_seenGeneration = m_state.presentationGeneration;
        m_seenLayout = m_state.layout;
        m_hoveredIndex.reset();
        m_pressedIndex.reset();
        m_searchField->clearFocus();
        setScrollOffset(0);
        updateGeometry();
    }
    if (m_state.searchQuery != m_seenQuery) {
        m_seenQuery = m_state.searchQuery;
        m_hoveredIndex.reset();
        if (filtered.size() > capacity) {
            setScrollOffset(0);
        }
    }
    if (m_state.highlightedIndex != m_seenHighlight) {
        m_seenHighlight = m_state.highlightedIndex;
        if (m_state.highlightedIndex && filtered.size() > capacity) {
            scrollToCentre(*m_state.highlightedIndex);
        }
    }
    if (m_searchField->text() != m_state.searchQuery) {
        m_searchField->setText(m_state.searchQuery);
    }
    if (m_state.isSearching != m_seenSearching) {
        m_seenSearching = m_state.isSearching;
        m_searchField->setVisible(m_state.isSearching);
        if (m_state.isSearching) {
            // Focused on the next turn, once the field is shown, if the search is still open.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_state.isSearching) {
                        m_searchField->setFocus(Qt::OtherFocusReason);
                    }
                },
                Qt::QueuedConnection);
        } else {
            m_searchField->clearFocus();
        }
    }
    setScrollOffset(m_scrollOffset);
    layoutSearchField();
    update();
}

void WindowSwitcherView::layoutSearchField() {
    const QRectF footer = footerRect();
    const QRectF row(footer.left(), footer.center().y() - kHintHeight / 2, footer.width(), kHintHeight);
    // After the symbol (16) and the spacing (8); the row keeps 8 free at its trailing edge.
    const QRectF field = row.adjusted(16 + 8, 0, -8, 0);
    m_searchField->setGeometry(field.toAlignedRect());
    QString placeholder = QStringLiteral("Search app or window title · ");
    placeholder += isVertical(m_state) ? QStringLiteral("↑↓") : QStringLiteral("↑↓←→");
    placeholder += QStringLiteral(" to select · Enter to activate · Esc to exit Search");
    if (m_searchField->placeholderText() != placeholder) {
        m_searchField->setPlaceholderText(placeholder);
    }
    updateSearchFieldColours();
}

void WindowSwitcherView::updateSearchFieldColours() {
    const AppPalette& palette = appPaletteOf(this);
    QPalette colours = m_searchField->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, palette.primaryText);
    colours.setColor(QPalette::PlaceholderText, palette.secondaryText);
    if (colours != m_searchField->palette()) {
        m_searchField->setPalette(colours);
    }
}

void WindowSwitcherView::setScrollOffset(int offset) {
    const int maximum = std::max(0, [this] {
        const qsizetype count = m_state.filteredItems().size();
        const QRect area = itemAreaRect();
        if (isVertical(m_state)) {
            return int(count) * metrics::rowHeight - area.height();
        }
        const qsizetype rows =
            std::max<qsizetype>(1, (count + metrics::gridColumns - 1) / metrics::gridColumns);
        return int(rows * metrics::cellHeight + (rows - 1) * metrics::gridSpacing +
                   2 * metrics::gridSpacing) -
               area.height();
    }());
    const int clamped = std::clamp(offset, 0, maximum);
    if (clamped != m_scrollOffset) {
        m_scrollOffset = clamped;
        update();
    }
}

void WindowSwitcherView::scrollToCentre(qsizetype index) {
    const QRectF item = itemRect(index).translated(0, m_scrollOffset);
    const QRect area = itemAreaRect();
    setScrollOffset(int(std::lround(item.center().y() - area.top() - area.height() / 2.0)));
}

void WindowSwitcherView::paintEvent(QPaintEvent*) {
    const AppPalette& palette = appPaletteOf(this);
    updateSearchFieldColours();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = itemAreaRect();
    const QList<WindowSwitcherItem> filtered = m_state.filteredItems();

    painter.save();
    painter.setClipRect(area);
    if (filtered.isEmpty()) {
        drawLine(painter, area, tr("No matching applications or windows"), systemFont(13),
                 palette.secondaryText, Qt::AlignHCenter);
    }
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        if (!itemRect(i).intersects(area)) {
            continue;
        }
        if (isVertical(m_state)) {
            paintRow(painter, i, filtered[i], palette);
        } else {
            paintCell(painter, i, filtered[i], palette);
        }
    }
    painter.restore();

    const QRectF divider(area.left(), area.bottom() + 1, area.width(), metrics::dividerHeight);
    painter.fillRect(divider, withOpacity(palette.divider, 0.45));
    paintFooter(painter, palette);
}

void WindowSwitcherView::paintRow(QPainter& painter, qsizetype index, const WindowSwitcherItem& item,
                                  const AppPalette& palette) {
    const QRectF row = itemRect(index);
    const bool highlighted = m_state.highlightedIndex == index;
    if (highlighted) {
        paintRounded(painter, row, palette.activeForeground);
    } else if (m_hoveredIndex == index) {
        paintRounded(painter, row, withOpacity(palette.activeForeground, 0.18));
    }
    qreal x = row.left() + 12;
    const QRectF icon(x, row.center().y() - 8, 16, 16);
    painter.drawPixmap(icon, m_state.applicationIcon(item), QRectF());
    x = icon.right() + 8;
    drawLine(painter, QRectF(x, row.top(), 150, row.height()), item.appName, systemFont(13, QFont::Medium),
             highlighted ? QColor(Qt::white) : palette.primaryText);
    x += 150 + 8;
    const QString title = item.windowTitle.isEmpty() ? tr("Untitled Window") : item.windowTitle;
    drawLine(painter, QRectF(x, row.top(), row.right() - 12 - x, row.height()), title, systemFont(13),
             highlighted ? withOpacity(Qt::white, 0.72) : palette.secondaryText);
}

void WindowSwitcherView::paintCell(QPainter& painter, qsizetype index, const WindowSwitcherItem& item,
                                   const AppPalette& palette) {
    const QRectF cell = itemRect(index);
    const bool highlighted = m_state.highlightedIndex == index;
    const qreal fill = highlighted ? 0.14 : (m_hoveredIndex == index ? 0.07 : 0.0);
    paintRounded(painter, cell, withOpacity(palette.activeForeground, fill));
    if (highlighted) {
        strokeRounded(painter, cell, withOpacity(palette.activeForeground, 0.48), 1);
    }
    const QFont nameFont = systemFont(13, QFont::Medium);
    const QFont titleFont = systemFont(11);
    const qreal nameHeight = std::ceil(QFontMetricsF(nameFont).height());
    const qreal titleHeight = std::ceil(QFontMetricsF(titleFont).height());
    const qreal stack = 42 + 5 + nameHeight + 5 + titleHeight;
    qreal y = cell.center().y() - stack / 2;
    painter.drawPixmap(QRectF(cell.center().x() - 21, y, 42, 42), m_state.applicationIcon(item), QRectF());
    y += 42 + 5;
    const QRectF line = cell.adjusted(2, 0, -2, 0);
    drawLine(painter, QRectF(line.left(), y, line.width(), nameHeight), item.appName, nameFont,
             palette.primaryText, Qt::AlignHCenter);
    y += nameHeight + 5;
    drawLine(painter, QRectF(line.left(), y, line.width(), titleHeight), item.windowTitle, titleFont,
             palette.secondaryText, Qt::AlignHCenter);
}

void WindowSwitcherView::paintFooter(QPainter& painter, const AppPalette& palette) {
    if (m_state.isSearching) {
        const QRectF footer = footerRect();
        const QRectF row(footer.left(), footer.center().y() - kHintHeight / 2, footer.width(), kHintHeight);
        strokeRounded(painter, row, palette.border, 0.5);
        paintSymbol(painter, QRectF(row.left(), row.center().y() - 8, 16, 16), u"magnifyingglass",
                    palette.secondaryText);
        return;
    }
    const FooterLayout layout = footerLayout();
    for (const HintSegment& segment : layout.segments) {
        if (segment.kind == HintSegment::Kind::keyCap) {
            window_switcher_shortcut_key::paint(painter, segment.rect, segment.text, palette);
            continue;
        }
        drawLine(painter, segment.rect, segment.text, footerFont(), palette.secondaryText);
    }
}

void WindowSwitcherView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<qsizetype> hovered = itemAt(event->position());
    if (hovered != m_hoveredIndex) {
        m_hoveredIndex = hovered;
        update();
    }
    event->ignore();
}

void WindowSwitcherView::leaveEvent(QEvent*) {
    if (m_hoveredIndex) {
        m_hoveredIndex.reset();
        update();
    }
}

void WindowSwitcherView::mousePressEvent(QMouseEvent* event) {
    m_pressedIndex.reset();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    if (const std::optional<qsizetype> item = itemAt(point)) {
        m_pressedIndex = item;
        event->accept();
        return;
    }
    if (!m_state.isSearching) {
        const FooterLayout layout = footerLayout();
        if (layout.searchHint.contains(point) || (layout.dismiss && layout.dismiss->contains(point))) {
            event->accept();
            return;
        }
    }
    // The background: the window is dragged by it.
    event->ignore();
}

void WindowSwitcherView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF point = event->position();
    const std::optional<qsizetype> pressed = std::exchange(m_pressedIndex, std::nullopt);
    if (pressed) {
        if (itemAt(point) == pressed && m_callbacks.select) {
            m_callbacks.select(*pressed);
        }
        return;
    }
    if (m_state.isSearching) {
        return;
    }
    const FooterLayout layout = footerLayout();
    if (layout.searchHint.contains(point) && m_callbacks.beginSearch) {
        m_callbacks.beginSearch();
    } else if (layout.dismiss && layout.dismiss->contains(point) && m_callbacks.cancel) {
        m_callbacks.cancel();
    }
}

void WindowSwitcherView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120 * metrics::rowHeight * 3;
    setScrollOffset(m_scrollOffset - delta);
    event->accept();
}

} // namespace mivo
