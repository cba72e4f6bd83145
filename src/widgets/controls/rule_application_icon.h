#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

namespace mivo {

class Workspace;

/// The icons of applications by path, 32 points square, each fetched from the workspace once
/// per process (the entry's icon read on the thread pool, a theme icon looked up on the main
/// thread). A path without a file, or an entry without an icon, has none and is asked again
/// by the next request. Main thread.
class ApplicationIconCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int iconSide = 32;

    /// `workspace` must outlive the cache.
    explicit ApplicationIconCache(const Workspace& workspace, QObject* parent = nullptr);
    /// Waits for the readings still running, which read the workspace.
    ~ApplicationIconCache() override;

    /// The loaded icon of `path`, if any.
    std::optional<QPixmap> icon(const QString& path) const;
    /// Starts loading `path` unless it is loaded or loading; `iconLoaded` follows when found.
    void request(const QString& path);
    /// How often an icon was fetched from the workspace.
    int fetches() const { return m_fetches; }

signals:
    void iconLoaded(const QString& path);

private:
    const Workspace& m_workspace;
    QHash<QString, QPixmap> m_icons;
    QSet<QString> m_pending;
    QList<QFuture<void>> m_readings;
    int m_fetches = 0;
};

/// An application's icon at a path, `size` points square with rounded corners; until it is
/// loaded (or without one) a placeholder with the "app.dashed" symbol.
class RuleApplicationIcon final : public QWidget {
    Q_OBJECT
public:
    RuleApplicationIcon(ApplicationIconCache* cache, std::optional<QString> path, qreal size,
                        qreal cornerRadius, QWidget* parent = nullptr);

    void setPath(std::optional<QString> path);
    const std::optional<QString>& path() const { return m_path; }
    /// Whether an icon (not the placeholder) is shown.
    bool hasIcon() const { return !m_icon.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    QPointer<ApplicationIconCache> m_cache;
    std::optional<QString> m_path;
    qreal m_size;
    qreal m_cornerRadius;
    QPixmap m_icon;
};

} // namespace mivo
