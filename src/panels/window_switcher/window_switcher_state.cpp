#include "panels/window_switcher/window_switcher_state.h"

#include "platform/workspace.h"
#include "widgets/controls/rule_application_icon.h"
#include "widgets/theme/symbols.h"

#include <QPainter>

namespace mivo {

namespace {

/// The text as compared by the search: decomposed, without its combining marks, case-folded.
QString searchForm(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing) {
            folded.append(character);
        }
    }
    return folded.toCaseFolded();
}

QString iconKey(const WindowSwitcherItem& item) {
    return item.applicationPath && !item.applicationPath->isEmpty() ? *item.applicationPath
                                                                    : item.bundleIdentifier;
}

} // namespace

WindowSwitcherState::WindowSwitcherState(const Workspace* workspace, ApplicationIconCache* icons)
    : m_workspace(workspace)
    , m_iconCache(icons) {
    if (icons != nullptr) {
        connect(icons, &ApplicationIconCache::iconLoaded, this, &WindowSwitcherState::onIconLoaded);
    }
}

QList<WindowSwitcherItem> WindowSwitcherState::filteredItems() const {
    const QString query = searchForm(searchQuery.trimmed());
    if (query.isEmpty()) {
        return items;
    }
    QList<WindowSwitcherItem> kept;
    for (const WindowSwitcherItem& item : items) {
        if (searchForm(item.appName).contains(query) || searchForm(item.windowTitle).contains(query)) {
            kept.append(item);
        }
    }
    return kept;
}

void WindowSwitcherState::endSearch() {
    isSearching = false;
    searchQuery.clear();
    highlightedIndex = items.isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
    publish();
}

void WindowSwitcherState::reset() {
    mode = WindowSwitcherInteractionMode{};
    highlightedIndex.reset();
    isSearching = false;
    searchQuery.clear();
    searchShortcutDisplay = QStringLiteral("S");
    usedSearch = false;
}

QPixmap WindowSwitcherState::applicationIcon(const WindowSwitcherItem& item) {
    const QString key = iconKey(item);
    if (const auto cached = m_icons.constFind(key); cached != m_icons.constEnd()) {
        m_iconOrder.removeAll(key);
        m_iconOrder.append(key);
        return *cached;
    }
    std::optional<QString> path =
        item.applicationPath && !item.applicationPath->isEmpty() ? item.applicationPath : std::nullopt;
    if (!path && m_workspace != nullptr && !item.bundleIdentifier.isEmpty()) {
        path = m_workspace->applicationPath(item.bundleIdentifier);
    }
    QPixmap image = windowSymbolImage();
    if (path && m_iconCache) {
        if (const std::optional<QPixmap> loaded = m_iconCache->icon(*path)) {
            image = *loaded;
        } else {
            // Read once, off the main thread; the symbol stands in until it arrives.
            m_loadingPaths.insert(key, *path);
            m_iconCache->request(*path);
        }
    }
    storeIcon(key, image);
    return image;
}

void WindowSwitcherState::preloadApplicationIcons(const QList<WindowSwitcherItem>& items) {
    for (qsizetype i = 0; i < std::min(items.size(), applicationIconCacheLimit); ++i) {
        applicationIcon(items[i]);
    }
}

QPixmap WindowSwitcherState::windowSymbolImage() {
    static const QPixmap symbol = [] {
        const int side = ApplicationIconCache::iconSide;
        QPixmap pixmap(side * 2, side * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A grey that reads on light and dark glass alike.
        paintSymbol(painter, QRectF(2, 2, side - 4, side - 4), u"macwindow", QColor(0x8e, 0x8e, 0x93));
        return pixmap;
    }();
    return symbol;
}

void WindowSwitcherState::storeIcon(const QString& key, const QPixmap& image) {
    m_icons.insert(key, image);
    m_iconOrder.removeAll(key);
    m_iconOrder.append(key);
    while (m_iconOrder.size() > applicationIconCacheLimit) {
        const QString dropped = m_iconOrder.takeFirst();
        m_icons.remove(dropped);
        m_loadingPaths.remove(dropped);
    }
}

void WindowSwitcherState::onIconLoaded(const QString& path) {
    bool arrived = false;
    for (auto loading = m_loadingPaths.begin(); loading != m_loadingPaths.end();) {
        if (loading.value() != path) {
            ++loading;
            continue;
        }
        if (const std::optional<QPixmap> loaded = m_iconCache->icon(path);
            loaded && m_icons.contains(loading.key())) {
            m_icons.insert(loading.key(), *loaded);
            arrived = true;
        }
        loading = m_loadingPaths.erase(loading);
    }
    if (arrived) {
        emit iconsChanged();
    }
}

std::optional<qsizetype> steppedHighlight(std::optional<qsizetype> current, int step, qsizetype count) {
    if (count <= 0) {
        return std::nullopt;
    }
    const qsizetype from = current.value_or(0);
    return ((from + step) % count + count) % count;
}

std::optional<qsizetype> rowSteppedHighlight(std::optional<qsizetype> current, bool upwards, qsizetype count,
                                             qsizetype columns) {
    if (count <= 0) {
        return std::nullopt;
    }
    const qsizetype from = current.value_or(0);
    const qsizetype column = from % columns;
    if (upwards) {
        const qsizetype target = from - columns;
        return target >= 0 ? target : column + columns * ((count - column - 1) / columns);
    }
    const qsizetype target = from + columns;
    return target < count ? target : column;
}

} // namespace mivo
