#include "widgets/controls/rule_application_icon.h"

#include "platform/workspace.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/symbols.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace mivo {

namespace {

/// Twice the points, so the icon stays sharp on a doubled display.
constexpr int kPixels = ApplicationIconCache::iconSide * 2;

struct IconReading {
    bool exists = false;
    QString iconName;
    QImage image;
};

/// Off the main thread: whether the application is there, the icon its entry names and, for
/// an image file, the image itself.
IconReading readIcon(const Workspace& workspace, const QString& path) {
    IconReading reading;
    reading.exists = QFileInfo::exists(path);
    if (!reading.exists) {
        return reading;
    }
    reading.iconName = workspace.applicationIconName(path);
    if (QFileInfo(reading.iconName).isAbsolute()) {
        QImage image(reading.iconName);
        if (!image.isNull()) {
            reading.image = image.scaled(kPixels, kPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return reading;
}

} // namespace

ApplicationIconCache::ApplicationIconCache(const Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace) {}

ApplicationIconCache::~ApplicationIconCache() {
    for (QFuture<void>& reading : m_readings) {
        reading.waitForFinished();
    }
}

std::optional<QPixmap> ApplicationIconCache::icon(const QString& path) const {
    const auto found = m_icons.constFind(path);
    if (found == m_icons.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void ApplicationIconCache::request(const QString& path) {
    if (path.isEmpty() || m_icons.contains(path) || m_pending.contains(path)) {
        return;
    }
    m_pending.insert(path);
    ++m_fetches;
    auto* watcher = new QFutureWatcher<IconReading>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        const IconReading reading = watcher->result();
        watcher->deleteLater();
        m_pending.remove(path);
        QPixmap pixmap;
        if (!reading.image.isNull()) {
            pixmap = QPixmap::fromImage(reading.image);
        } else if (!reading.iconName.isEmpty() && !QFileInfo(reading.iconName).isAbsolute()) {
            // The icon theme is Qt's, read on the main thread only.
            pixmap = QIcon::fromTheme(reading.iconName).pixmap(kPixels, kPixels);
        }
        if (pixmap.isNull()) {
            return;
        }
        pixmap.setDevicePixelRatio(qreal(pixmap.width()) / iconSide);
        m_icons.insert(path, pixmap);
        emit iconLoaded(path);
    });
    const Workspace* workspace = &m_workspace;
    const QFuture<IconReading> reading =
        QtConcurrent::run([workspace, path] { return readIcon(*workspace, path); });
    m_readings.removeIf([](const QFuture<void>& earlier) { return earlier.isFinished(); });
    m_readings.append(QFuture<void>(reading));
    watcher->setFuture(reading);
}

RuleApplicationIcon::RuleApplicationIcon(ApplicationIconCache* cache, std::optional<QString> path, qreal size,
                                         qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_size(size)
    , m_cornerRadius(cornerRadius) {
    setFixedSize(sizeHint());
    if (m_cache) {
        connect(m_cache, &ApplicationIconCache::iconLoaded, this, [this](const QString& loaded) {
            if (m_path == loaded) {
                m_icon = m_cache->icon(loaded).value_or(QPixmap());
                update();
            }
        });
    }
    setPath(std::move(path));
}

void RuleApplicationIcon::setPath(std::optional<QString> path) {
    if (path && path->isEmpty()) {
        path.reset();
    }
    m_path = std::move(path);
    m_icon = QPixmap();
    load();
    update();
}

void RuleApplicationIcon::load() {
    if (!m_cache || !m_path) {
        return;
    }
    if (const std::optional<QPixmap> cached = m_cache->icon(*m_path)) {
        m_icon = *cached;
        return;
    }
    m_cache->request(*m_path);
}

QSize RuleApplicationIcon::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

void RuleApplicationIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(square, m_cornerRadius, m_cornerRadius);
    if (!m_icon.isNull()) {
        painter.setClipPath(clip);
        painter.drawPixmap(square, m_icon, QRectF(m_icon.rect()));
        return;
    }
    const AppPalette palette = appPaletteOf(this);
    painter.fillPath(clip, palette.controlBackground);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(clip);
    const qreal symbol = std::min<qreal>(11, m_size - 2);
    paintSymbol(painter,
                QRectF(square.center().x() - symbol / 2, square.center().y() - symbol / 2, symbol, symbol),
                u"app.dashed", palette.secondaryText);
}

} // namespace mivo
