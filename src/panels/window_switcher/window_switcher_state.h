#pragma once

#include "actions/windows/window_switcher_presenter.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace mivo {

class ApplicationIconCache;
class Workspace;

/// The key that opens the switcher's search, and its text in the hints: S, or F when the
/// switcher is held open by the S key itself.
struct WindowSwitcherSearchShortcut {
    quint16 keyCode = 1;
    QString display = QStringLiteral("S");

    friend bool operator==(const WindowSwitcherSearchShortcut&,
                           const WindowSwitcherSearchShortcut&) = default;
};

/// What the window switcher panel shows: the items, the interaction mode and layout, the
/// highlight, the search, and the application icons. The presenter writes the fields and calls
/// `publish` once per change; the views read them (and write `searchQuery` through the search
/// field). Main thread.
class WindowSwitcherState final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype applicationIconCacheLimit = 64;

    WindowSwitcherState() = default;
    /// Icons are read through `icons` (which loads them off the main thread) at the paths
    /// `workspace` knows for an identifier; either may be null, then every item shows the
    /// generic window symbol.
    WindowSwitcherState(const Workspace* workspace, ApplicationIconCache* icons);

    QList<WindowSwitcherItem> items;
    WindowSwitcherInteractionMode mode;
    WindowSwitcherPresentationLayout layout = WindowSwitcherPresentationLayout::vertical;
    /// An index into `filteredItems`.
    std::optional<qsizetype> highlightedIndex;
    bool isSearching = false;
    QString searchQuery;
    QString searchShortcutDisplay = QStringLiteral("S");
    /// Raised by one at every new presentation.
    quint64 presentationGeneration = 0;
    /// Whether the search was opened during the current presentation.
    bool usedSearch = false;

    /// Announces a change of the fields.
    void publish() { emit changed(); }

    /// The items whose application name, or else window title, holds the trimmed query,
    /// ignoring case and accents, in the order of `items`; all of them for an empty query.
    QList<WindowSwitcherItem> filteredItems() const;
    /// Leaves the search: the query cleared, the first item highlighted (none when there are no
    /// items). The mode stays what the search made it; publishes.
    void endSearch();
    /// Back to the idle values of the search and highlight fields; publishes nothing.
    void reset();

    /// The icon of the item's application (keyed by its path, or else its identifier): from
    /// the cache of the 64 most recently used, or loaded now. An application without a known
    /// path gets the generic window symbol; one whose icon is still being read shows the
    /// symbol until `iconsChanged`.
    QPixmap applicationIcon(const WindowSwitcherItem& item);
    /// Loads the icons of the first 64 items ahead of use.
    void preloadApplicationIcons(const QList<WindowSwitcherItem>& items);
    /// The cached keys, least recently used first.
    const QStringList& applicationIconCacheOrder() const { return m_iconOrder; }
    bool hasCachedIcon(const QString& key) const { return m_icons.contains(key); }

    /// The generic window symbol shown for an application without an icon.
    static QPixmap windowSymbolImage();

signals:
    void changed();
    /// An application icon arrived; views showing icons repaint.
    void iconsChanged();

private:
    void storeIcon(const QString& key, const QPixmap& image);
    void onIconLoaded(const QString& path);

    const Workspace* m_workspace = nullptr;
    QPointer<ApplicationIconCache> m_iconCache;
    QHash<QString, QPixmap> m_icons;
    QStringList m_iconOrder;
    /// Keys whose icon is still being read, by the path read.
    QHash<QString, QString> m_loadingPaths;
};

/// The highlight moved by `step` with wrap-around over `count` items (from the first item when
/// there is none); none for an empty list.
std::optional<qsizetype> steppedHighlight(std::optional<qsizetype> current, int step, qsizetype count);
/// The highlight moved one row up or down in a grid of `columns`, wrapping to the last row
/// that has a cell in the column, or to the first row; none for an empty list.
std::optional<qsizetype> rowSteppedHighlight(std::optional<qsizetype> current, bool upwards, qsizetype count,
                                             qsizetype columns = 5);

} // namespace mivo
