#include "ui/content_panels/rule_content_panel_presenter.h"

#include "engine/images/rule_image_source_resolution.h"
#include "shared/localization.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace placement = rule_content_panel_placement;

namespace rule_content_panel_placement {

QSize contentSize(std::optional<QSize> imageSize, std::optional<QSize> visibleFrameSize) {
    if (!imageSize || imageSize->width() <= 0 || imageSize->height() <= 0) {
        return defaultContentSize;
    }
    const QSize available = visibleFrameSize
                                ? QSize(visibleFrameSize->width() - 80, visibleFrameSize->height() - 120)
                                : QSize(1000, 680);
    const double widthLimit = std::min(available.width(), 1000);
    const double heightLimit = std::min(available.height(), 720);
    const double scale = std::min({widthLimit / imageSize->width(), heightLimit / imageSize->height(), 1.0});
    return {int(std::lround(imageSize->width() * scale)), int(std::lround(imageSize->height() * scale))};
}

QPoint panelOrigin(std::optional<QPoint> anchor, std::optional<QRect> visibleFrame, QSize size) {
    if (anchor) {
        return *anchor + QPoint(cascadeOffset, cascadeOffset);
    }
    if (!visibleFrame) {
        return {};
    }
    return {visibleFrame->x() + (visibleFrame->width() - size.width()) / 2,
            visibleFrame->y() + (visibleFrame->height() - size.height()) / 2};
}

} // namespace rule_content_panel_placement

std::optional<QImage> RuleContentPanelImageCache::find(const QString& path) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path == path) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().image;
        }
    }
    return std::nullopt;
}

void RuleContentPanelImageCache::insert(const QString& path, const QImage& image) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path == path) {
            m_bytes -= it->image.sizeInBytes();
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_front({path, image});
    m_bytes += image.sizeInBytes();
    // The newest entry stays even when it alone is over the budget: its panel shows it.
    while (m_entries.size() > 1 && (int(m_entries.size()) > maximumCount || m_bytes > m_byteBudget)) {
        m_bytes -= m_entries.back().image.sizeInBytes();
        m_entries.pop_back();
    }
}

namespace {

QString uiText(const char* key, const char* english) {
    return localizedAppString(QString::fromUtf8(key), QString::fromUtf8(english), AppStringTable::AppUI);
}

/// The image scaled to fit the panel, keeping its aspect ratio, centred.
class ContentImageView final : public QWidget {
public:
    ContentImageView(QImage image, QWidget* parent)
        : QWidget(parent)
        , m_image(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

/// A warning symbol over a short message, centred.
class ContentUnavailableView final : public QWidget {
public:
    ContentUnavailableView(QString message, QWidget* parent)
        : QWidget(parent)
        , m_message(std::move(message)) {
        setObjectName(QStringLiteral("contentUnavailable"));
        setAccessibleName(m_message);
    }
    const QString& message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppPalette& palette = appPaletteOf(this);
        QPainter painter(this);
        const QRectF symbol(width() / 2.0 - 20, height() / 2.0 - 44, 40, 40);
        paintSymbol(painter, symbol, u"exclamationmark.triangle", palette.secondaryText);
        painter.setFont(systemFont(17, QFont::DemiBold));
        painter.setPen(palette.primaryText);
        painter.drawText(QRectF(0, height() / 2.0 + 6, width(), 28),
                         int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine), m_message);
    }

private:
    QString m_message;
};

/// A panel's window; says when the user closes it.
class ContentPanelWindow final : public QWidget {
public:
    explicit ContentPanelWindow(std::function<void(QWidget*)> closed)
        : m_closed(std::move(closed)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && m_closed) {
            auto closed = std::move(m_closed);
            closed(this);
        }
    }

private:
    std::function<void(QWidget*)> m_closed;
};

/// What a panel's window shows for a value, with the image read (or not) beforehand.
QWidget* makeContent(const RuleContentPanelValue& value, const std::optional<QImage>& image,
                     QWidget* parent) {
    if (const auto* text = std::get_if<RuleContentPanelText>(&value)) {
        auto* scroll = new QScrollArea(parent);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* label = new QLabel(scroll);
        label->setTextFormat(Qt::PlainText);
        label->setText(text->text);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(systemFont(13.5));
        scroll->setWidget(label);
        return scroll;
    }
    if (std::holds_alternative<RuleContentPanelImage>(value) && image) {
        return new ContentImageView(*image, parent);
    }
    const auto* unavailable = std::get_if<RuleContentPanelUnavailable>(&value);
    return new ContentUnavailableView(
        unavailable ? unavailable->message : uiText("content-panel.image-unavailable", "Image unavailable"),
        parent);
}

/// Reads an image file for a panel; blocking, for a worker thread. Anything but a regular file
/// (a FIFO would block the read forever, a device never ends) is not read at all.
QImage readPanelImage(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    try {
        return readImageFile(path).image;
    } catch (...) {
        return {};
    }
}

} // namespace

struct RuleContentPanelPresenter::Pending {
    RuleContentPanelValue value;
    bool isSticky = false;
    bool ready = false;
    /// The image read, none when the value is no image or the file could not be read.
    std::optional<QImage> image;
};

RuleContentPanelPresenter::RuleContentPanelPresenter(Services services, VisibleFrameSource visibleFrame,
                                                     QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_visibleFrame(std::move(visibleFrame)) {}

RuleContentPanelPresenter::~RuleContentPanelPresenter() {
    for (const QPointer<QWidget>& panel : std::as_const(m_windowOrder)) {
        delete panel.data();
    }
}

void RuleContentPanelPresenter::show(RuleContentPanelValue value, bool isSticky) {
    auto pending = std::make_shared<Pending>();
    pending->value = std::move(value);
    pending->isSticky = isSticky;
    m_pending.push_back(pending);
    const auto* image = std::get_if<RuleContentPanelImage>(&pending->value);
    if (!image) {
        pending->ready = true;
        openReadyPanels();
        return;
    }
    if (std::optional<QImage> cached = m_cache.find(image->path)) {
        pending->image = std::move(cached);
        pending->ready = true;
        openReadyPanels();
        return;
    }
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, pending, path = image->path] {
        watcher->deleteLater();
        const QImage read = watcher->result();
        if (!read.isNull()) {
            m_cache.insert(path, read);
            pending->image = read;
        }
        pending->ready = true;
        openReadyPanels();
    });
    watcher->setFuture(QtConcurrent::run(&readPanelImage, image->path));
}

void RuleContentPanelPresenter::openReadyPanels() {
    // Panels open in call order: one whose image is still being read holds the later ones.
    while (!m_pending.empty() && m_pending.front()->ready) {
        const std::shared_ptr<Pending> next = m_pending.front();
        m_pending.pop_front();
        open(*next);
    }
}

void RuleContentPanelPresenter::open(const Pending& pending) {
    const bool isImage = std::holds_alternative<RuleContentPanelImage>(pending.value);
    const std::optional<QRect> frame = m_visibleFrame();
    const QSize size =
        placement::contentSize(pending.image ? std::optional<QSize>(pending.image->size()) : std::nullopt,
                               frame ? std::optional<QSize>(frame->size()) : std::nullopt);

    auto* window = new ContentPanelWindow([this](QWidget* panel) { forget(panel); });
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (pending.isSticky) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    window->setWindowFlags(flags);
    window->setWindowTitle(QStringLiteral("Mivo"));
    window->setAutoFillBackground(true);
    new AppThemeRoot(*window, m_services.themeManager, m_services.settings);
    auto* layout = new QVBoxLayout(window);
    const bool imageShown = isImage && pending.image;
    const int inset = imageShown ? 0 : 16;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(makeContent(pending.value, pending.image, window));
    window->setMinimumSize(isImage ? placement::imageMinimumSize : placement::otherMinimumSize);

    std::optional<QPoint> anchor;
    for (auto it = m_windowOrder.crbegin(); it != m_windowOrder.crend(); ++it) {
        if (*it) {
            anchor = (*it)->geometry().topLeft();
            break;
        }
    }
    window->setGeometry(QRect(placement::panelOrigin(anchor, frame, size), size));
    m_windowOrder.append(window);
    if (m_services.openPanelsChanged) {
        m_services.openPanelsChanged(int(m_windowOrder.size()));
    }
    window->show();
    window->raise();
    window->activateWindow();
    emit panelOpened(window);
}

void RuleContentPanelPresenter::forget(QWidget* panel) {
    m_windowOrder.removeAll(panel);
    m_windowOrder.removeIf([](const QPointer<QWidget>& open) { return open.isNull(); });
    panel->deleteLater();
    if (m_services.openPanelsChanged) {
        m_services.openPanelsChanged(int(m_windowOrder.size()));
    }
}

QList<QWidget*> RuleContentPanelPresenter::panels() const {
    QList<QWidget*> open;
    for (const QPointer<QWidget>& panel : m_windowOrder) {
        if (panel) {
            open.append(panel);
        }
    }
    return open;
}

} // namespace mivo
