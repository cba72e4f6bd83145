#include "panels/browser_picker/chrome_window_picker_state.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace mivo {

qsizetype ChromeWindowPickerState::rowCount() const {
    if (!isShowingTabs) {
        return windows.size();
    }
    return windows.size() + loadingWindowIDs.size() + tabs.size();
}

std::optional<QString> ChromeWindowPickerState::defaultHighlightedWindowID() const {
    for (const ChromeWindowSnapshot& window : windows) {
        if (window.isFrontmost) {
            return window.id;
        }
    }
    if (!windows.isEmpty()) {
        return windows.first().id;
    }
    return std::nullopt;
}

std::optional<QString>
ChromeWindowPickerState::defaultHighlightedTabID(const QList<ChromeTabSnapshot>& list) const {
    const std::optional<QString> window = defaultHighlightedWindowID();
    if (!window) {
        return list.isEmpty() ? std::nullopt : std::optional(list.first().id);
    }
    std::optional<QString> first;
    for (const ChromeTabSnapshot& tab : list) {
        if (tab.windowID != *window) {
            continue;
        }
        if (tab.isActive) {
            return tab.id;
        }
        if (!first) {
            first = tab.id;
        }
    }
    return first;
}

namespace chrome_window_picker_metrics {

int listHeight(qsizetype rows) {
    return std::max<int>(rowHeight, int(std::min<qsizetype>(rowHeight * rows, listLimit)));
}

int contentHeight(qsizetype rows) {
    // The list, the divider, the gap above the footer and the footer.
    return listHeight(rows) + 1 + 6 + 24;
}

int panelHeight(qsizetype rows) {
    // The content, its padding of 8 on each side and the glass surface's 40 on each side.
    return contentHeight(rows) + 16 + 80;
}

} // namespace chrome_window_picker_metrics

QHash<QString, qsizetype> windowPositions(const QList<ChromeWindowSnapshot>& windows) {
    QHash<QString, qsizetype> positions;
    for (qsizetype at = 0; at < windows.size(); ++at) {
        positions.insert(windows[at].id, at);
    }
    return positions;
}

void sortTabsByWindowOrder(QList<ChromeTabSnapshot>& tabs, const QHash<QString, qsizetype>& positions) {
    const auto position = [&positions](const ChromeTabSnapshot& tab) {
        return positions.value(tab.windowID, std::numeric_limits<qsizetype>::max());
    };
    std::stable_sort(tabs.begin(), tabs.end(),
                     [&position](const ChromeTabSnapshot& a, const ChromeTabSnapshot& b) {
                         const qsizetype left = position(a);
                         const qsizetype right = position(b);
                         return left != right ? left < right : a.index < b.index;
                     });
}

} // namespace mivo
