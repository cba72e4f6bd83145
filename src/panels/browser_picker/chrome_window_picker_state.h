#pragma once

#include "actions/browser/browser_bridge_results.h"
#include "actions/browser/chrome_window_picker_presenter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace mivo {

/// What the browser picker shows: the windows, or the tabs grouped by window, with the
/// keyboard highlight and the rows still loading. Written by the presenter only; the views read
/// it and repaint on `changed`. Lives as long as the presenter, across requests. Main thread.
class ChromeWindowPickerState final : public QObject {
    Q_OBJECT
public:
    explicit ChromeWindowPickerState(bool isShowingTabs, QObject* parent = nullptr)
        : QObject(parent)
        , isShowingTabs(isShowingTabs) {}

    BrowserWindowPickerBackend browser = BrowserWindowPickerBackend::chrome;
    QList<ChromeWindowSnapshot> windows;
    std::optional<QString> highlightedID;
    /// The tabs on show, of all windows; empty while the windows are listed.
    QList<ChromeTabSnapshot> tabs;
    /// Every tab read so far, shown or not.
    QList<ChromeTabSnapshot> preloadedTabs;
    std::optional<QString> highlightedTabID;
    /// Where a move starts while nothing is highlighted; none is the start of the list.
    std::optional<qsizetype> windowNavigationIndex;
    std::optional<qsizetype> tabNavigationIndex;
    bool isShowingTabs;
    /// Windows whose tabs are being read: one loading row each in the tabs list.
    QSet<QString> loadingWindowIDs;
    /// Tab rows still being made.
    QSet<QString> loadingTabIDs;

    /// The rows the list shows: the windows, or with the tabs one header per window, one
    /// loading row per loading window and one row per tab.
    qsizetype rowCount() const;

    /// The first frontmost window, else the first window.
    std::optional<QString> defaultHighlightedWindowID() const;
    /// In `tabs`: the default window's active tab, else its first tab; without windows, the
    /// first tab of the list.
    std::optional<QString> defaultHighlightedTabID(const QList<ChromeTabSnapshot>& tabs) const;

    /// Announces a change of any field to the views.
    void notifyChanged() { emit changed(); }

signals:
    void changed();
};

/// The picker's list geometry in points.
namespace chrome_window_picker_metrics {
inline constexpr int panelWidth = 656;
inline constexpr int contentWidth = 560;
inline constexpr int rowHeight = 28;
inline constexpr int listLimit = 360;
/// The panel window for `rows` rows: the list, divider, gap, footer, padding and the glass
/// surface's margin; 0 and 1 rows give the same.
int panelHeight(qsizetype rows);
/// The content inside the padding: the list, divider, gap and footer.
int contentHeight(qsizetype rows);
/// The list itself, at least one row high.
int listHeight(qsizetype rows);
} // namespace chrome_window_picker_metrics

/// Each window's position in `windows`.
QHash<QString, qsizetype> windowPositions(const QList<ChromeWindowSnapshot>& windows);
/// Sorts `tabs` by the position of their window (windows without one last), then by index;
/// stable otherwise.
void sortTabsByWindowOrder(QList<ChromeTabSnapshot>& tabs, const QHash<QString, qsizetype>& positions);

} // namespace mivo
