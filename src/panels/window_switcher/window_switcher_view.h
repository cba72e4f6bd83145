#pragma once

#include "panels/window_switcher/window_switcher_state.h"
#include "widgets/theme/app_palette.h"

#include <QLineEdit>
#include <QWidget>
#include <functional>

class QPainter;

namespace mivo {

/// What the switcher's views report: a pick (an index into the filtered items), opening and
/// leaving the search, and dismissing.
struct WindowSwitcherCallbacks {
    std::function<void(qsizetype)> select;
    std::function<void()> beginSearch;
    std::function<void()> endSearch;
    std::function<void()> cancel;
};

/// One key cap of a hint ("Esc", "Shift", "↑↓"): its width for `title`, and its drawing.
namespace window_switcher_shortcut_key {
constexpr qreal height = 21;
qreal width(const QString& title);
void paint(QPainter& painter, const QRectF& rect, const QString& title, const AppPalette& palette);
} // namespace window_switcher_shortcut_key

/// The switcher's search field: the query as typed; Escape leaves the search.
class WindowSwitcherSearchField final : public QLineEdit {
    Q_OBJECT
public:
    explicit WindowSwitcherSearchField(QWidget* parent = nullptr);

signals:
    void exitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// The window switcher's content: the list (vertical layout) or grid (horizontal layout) of
/// the filtered items with the highlight and hover, a divider, and a footer with the keyboard
/// hints or, while searching, the search field. It follows `state` and reports through the
/// callbacks; presses on its background go on to the window (which is moved by them).
class WindowSwitcherView final : public QWidget {
    Q_OBJECT
public:
    WindowSwitcherView(WindowSwitcherState& state, WindowSwitcherCallbacks callbacks,
                       QWidget* parent = nullptr);

    WindowSwitcherSearchField* searchField() const { return m_searchField; }
    std::optional<qsizetype> hoveredIndex() const { return m_hoveredIndex; }
    /// How far the items are scrolled, in points from the top.
    int scrollOffset() const { return m_scrollOffset; }

    /// The item area, the rectangle of item `index` in the view (scrolled), and the item under
    /// `point`.
    QRect itemAreaRect() const;
    QRectF itemRect(qsizetype index) const;
    std::optional<qsizetype> itemAt(QPointF point) const;
    /// The footer's clickable hints: "Search", and "Dismiss" (persistent mode only).
    QRectF searchHintRect() const;
    std::optional<QRectF> dismissButtonRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct HintSegment {
        enum class Kind { keyCap, label, separator };
        Kind kind;
        QString text;
        QRectF rect;
    };
    struct FooterLayout {
        QList<HintSegment> segments;
        QRectF searchHint;
        std::optional<QRectF> dismiss;
    };

    void onStateChanged();
    void layoutSearchField();
    FooterLayout footerLayout() const;
    QRectF footerRect() const;
    int contentHeight() const;
    void scrollToCentre(qsizetype index);
    void setScrollOffset(int offset);
    void paintRow(QPainter& painter, qsizetype index, const WindowSwitcherItem& item,
                  const AppPalette& palette);
    void paintCell(QPainter& painter, qsizetype index, const WindowSwitcherItem& item,
                   const AppPalette& palette);
    void paintFooter(QPainter& painter, const AppPalette& palette);
    void updateSearchFieldColours();

    WindowSwitcherState& m_state;
    WindowSwitcherCallbacks m_callbacks;
    WindowSwitcherSearchField* m_searchField;
    std::optional<qsizetype> m_hoveredIndex;
    std::optional<qsizetype> m_pressedIndex;
    int m_scrollOffset = 0;
    // What the view last saw of the state, to react to changes.
    std::optional<qsizetype> m_seenHighlight;
    QString m_seenQuery;
    quint64 m_seenGeneration = 0;
    bool m_seenSearching = false;
    WindowSwitcherPresentationLayout m_seenLayout = WindowSwitcherPresentationLayout::vertical;
};

} // namespace mivo
