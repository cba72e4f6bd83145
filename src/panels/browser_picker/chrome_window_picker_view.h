#pragma once

#include "actions/browser/chrome_window_picker_presenter.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

class AutomationLinkButton;
class ChromeFaviconLoader;
class ChromeWindowPickerShortcutKey;
class ChromeWindowPickerState;
class ChromeWindowPickerTipsTooltipAnchor;
class Settings;
class ThemeManager;

/// What the picker's controls ask of the presenter.
struct ChromeWindowPickerActions {
    std::function<void(const ChromeWindowPickerSelection&)> select;
    std::function<void()> cancel;
};

/// One row of the picker's list.
struct ChromeWindowPickerRow {
    enum class Kind { empty, window, loadingWindow, groupHeader, loadingGroup, tab, loadingTab };
    Kind kind = Kind::empty;
    /// The window's or tab's id; empty for the empty-list text.
    QString id;
    QString title;
    /// The page whose site icon the row shows.
    QString url;
    bool highlighted = false;
    /// What a click on the row picks; none for rows that take no click.
    std::optional<ChromeWindowPickerSelection> selection;
};

/// The rows `state` shows: the windows, or each window's header with its tabs (one loading row
/// while its tabs are read); one row with a text naming the browser when there is no window.
QList<ChromeWindowPickerRow> chromeWindowPickerRows(const ChromeWindowPickerState& state);
/// "Chrome" or "Safari".
QString browserDisplayName(BrowserWindowPickerBackend browser);

/// The list of rows: highlight, pointer hover, clicks, site icons, and scrolling that keeps the
/// highlighted row in the middle.
class ChromeWindowPickerList final : public QWidget {
    Q_OBJECT
public:
    ChromeWindowPickerList(const ChromeWindowPickerState& state, ChromeWindowPickerActions actions,
                           ChromeFaviconLoader& favicons, QWidget* parent = nullptr);

    const QList<ChromeWindowPickerRow>& rows() const { return m_rows; }
    /// Row `index` in the list's coordinates, scrolled.
    QRect rowRect(qsizetype index) const;
    qreal scrollOffset() const { return m_scroll; }
    const std::optional<QString>& hoveredWindowID() const { return m_hoveredWindowID; }
    /// The site icon loaded for `url`, if any; rows without one show the browser's icon.
    std::optional<QImage> favicon(const QString& url) const;

    /// Reads the state again (it changed).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qsizetype rowAt(const QPoint& point) const;
    void scrollTo(qsizetype index);
    void clampScroll();
    void requestFavicon(const QString& url);
    void paintIcon(QPainter& painter, const QRectF& rect, const ChromeWindowPickerRow& row) const;

    const ChromeWindowPickerState& m_state;
    ChromeWindowPickerActions m_actions;
    ChromeFaviconLoader& m_favicons;
    QList<ChromeWindowPickerRow> m_rows;
    qreal m_scroll = 0;
    std::optional<QString> m_hoveredWindowID;
    std::optional<QString> m_shownHighlight;
    std::optional<QString> m_shownTabHighlight;
    bool m_shownTabs = false;
    QHash<QString, QImage> m_loadedFavicons;
    QSet<QString> m_requestedFavicons;
};

/// The picker's content inside its glass: the list, a divider and the footer with the "Tips"
/// hint, the Space key that switches between windows and tabs, and Esc with "Dismiss".
class ChromeWindowPickerView final : public QWidget {
    Q_OBJECT
public:
    ChromeWindowPickerView(ChromeWindowPickerState& state, ChromeWindowPickerActions actions,
                           ChromeFaviconLoader& favicons, Settings& settings, ThemeManager* themeManager,
                           QWidget* parent = nullptr);

    ChromeWindowPickerList* list() const { return m_list; }
    ChromeWindowPickerTipsTooltipAnchor* tipsAnchor() const { return m_tipsAnchor; }
    /// The content inside the padding: the list, divider and footer.
    QRect contentRect() const;
    QString spaceHintText() const;
    AutomationLinkButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void stateChanged();

    ChromeWindowPickerState& m_state;
    ChromeWindowPickerList* m_list;
    QWidget* m_tipsHint;
    ChromeWindowPickerTipsTooltipAnchor* m_tipsAnchor;
    ChromeWindowPickerShortcutKey* m_spaceKey;
    ChromeWindowPickerShortcutKey* m_escKey;
    AutomationLinkButton* m_dismiss;
};

} // namespace mivo
