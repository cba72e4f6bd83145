#pragma once

#include "actions/feedback/rule_content_panels.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace mivo {

class Settings;
class ThemeManager;

/// Where and how large content panels open, apart from any window.
namespace rule_content_panel_placement {

inline constexpr int cascadeOffset = 24;
/// The size of text and unavailable panels, and of images that cannot be read.
inline constexpr QSize defaultContentSize{700, 480};
inline constexpr QSize imageMinimumSize{240, 180};
inline constexpr QSize otherMinimumSize{480, 360};

/// The content size of an image of `imageSize` pixels (none: not an image, or unreadable) in
/// the visible frame of `visibleFrameSize` (none: no screen, an area of 1000 × 680 then): the
/// image scaled down, never up, to fit the frame less 80 × 120 and at most 1000 × 720.
QSize contentSize(std::optional<QSize> imageSize, std::optional<QSize> visibleFrameSize);

/// A panel's top-left corner: 24 right of and 24 below the newest open panel's, else centred
/// in the visible frame (at its origin without one).
QPoint panelOrigin(std::optional<QPoint> anchor, std::optional<QRect> visibleFrame, QSize size);

} // namespace rule_content_panel_placement

/// Images read for panels, by path: at most 32, and at most a byte budget of decoded pixels
/// (the oldest used go first). Main thread.
class RuleContentPanelImageCache final {
public:
    static constexpr int maximumCount = 32;
    static constexpr qint64 defaultByteBudget = qint64(256) << 20;

    explicit RuleContentPanelImageCache(qint64 byteBudget = defaultByteBudget)
        : m_byteBudget(byteBudget) {}

    std::optional<QImage> find(const QString& path);
    void insert(const QString& path, const QImage& image);
    int count() const { return int(m_entries.size()); }

private:
    struct Entry {
        QString path;
        QImage image;
    };
    std::list<Entry> m_entries; ///< Most recently used first.
    qint64 m_bytes = 0;
    qint64 m_byteBudget;
};

/// The content panels: every `show` opens a new titled, closable, resizable tool window
/// "Mivo" (above other windows when sticky) on the current desktop, cascading 24 points from
/// the newest open one, the first centred. Images are read off the main thread (a path that is
/// not a regular file, or an image that cannot be read, shows "Image unavailable"), and panels
/// still open in call order. The number of open panels goes to the window lifecycle
/// coordinator. Each panel follows the stored theme and the system appearance.
class RuleContentPanelPresenter final : public QObject, public RuleContentPanels {
    Q_OBJECT
public:
    using VisibleFrameSource = std::function<std::optional<QRect>()>;

    struct Services {
        Settings& settings;
        /// May be null: the system appearance then counts as light.
        ThemeManager* themeManager = nullptr;
        /// Told the number of open panels after each opens or closes (the window lifecycle
        /// coordinator's content window count).
        std::function<void(int count)> openPanelsChanged;
    };

    RuleContentPanelPresenter(Services services, VisibleFrameSource visibleFrame, QObject* parent = nullptr);
    ~RuleContentPanelPresenter() override;

    void show(RuleContentPanelValue value, bool isSticky) override;

    /// The open panels, in the order they opened.
    QList<QWidget*> panels() const;
    /// Panels asked for whose image is still being read.
    int pendingCount() const { return int(m_pending.size()); }

signals:
    /// A panel opened (after its image, if any, was read).
    void panelOpened(QWidget* panel);

private:
    struct Pending;

    void openReadyPanels();
    void open(const Pending& pending);
    void forget(QWidget* panel);

    Services m_services;
    VisibleFrameSource m_visibleFrame;
    RuleContentPanelImageCache m_cache;
    std::list<std::shared_ptr<Pending>> m_pending;
    QList<QPointer<QWidget>> m_windowOrder;
};

} // namespace mivo
