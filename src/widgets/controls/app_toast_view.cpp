#include "widgets/controls/app_toast_view.h"

#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/control_support.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mivo {

namespace {

using namespace std::chrono;

/// The message: one line in the toast's font, cut short at the end when it does not fit.
class ToastMessage final : public QWidget {
public:
    ToastMessage(QString text, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QFont messageFont() const { return systemFont(AppToastLayout::messageSize, QFont::Medium); }

    QString displayed() const {
        return QFontMetricsF(messageFont()).elidedText(m_text, Qt::ElideRight, width());
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(messageFont());
        return {qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height())};
    }

    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(messageFont());
        painter.setPen(appPaletteOf(this).primaryText);
        painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, displayed());
    }

private:
    QString m_text;
};

/// The plain close button: the "xmark" symbol in secondary text at 0.76, dimmed while pressed.
class ToastCloseButton final : public QWidget {
public:
    ToastCloseButton(std::function<void()> onClose, QWidget* parent)
        : QWidget(parent)
        , m_onClose(std::move(onClose)) {
        setFixedSize(qCeil(AppToastLayout::closeFrame), qCeil(AppToastLayout::closeFrame));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = AppToastLayout::closeSymbolSize;
        const QRectF symbol(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
        const qreal opacity = m_pressed ? 0.76 * 0.6 : 0.76;
        paintSymbol(painter, symbol, u"xmark", withOpacity(appPaletteOf(this).secondaryText, opacity));
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        event->setAccepted(m_pressed);
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!std::exchange(m_pressed, false)) {
            event->ignore();
            return;
        }
        update();
        if (rect().contains(event->position().toPoint())) {
            // The host may remove the toast here; nothing of this button is touched afterwards.
            const auto onClose = m_onClose;
            onClose();
        }
    }

private:
    std::function<void()> m_onClose;
    bool m_pressed = false;
};

/// The toast's edge over its glass: black at 0.15, 0.8 wide, inside the outline.
class ToastBorder final : public QWidget {
public:
    explicit ToastBorder(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal width = 0.8;
        const GlassShape shape{QRectF(rect()), AppToastLayout::cornerRadius};
        painter.setPen(QPen(withOpacity(Qt::black, 0.15), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape.path(width / 2));
    }
};

} // namespace

qreal AppToastProgressBarFill::trackWidth(qreal offeredWidth) const {
    return qMax(0.0, offeredWidth - 2 * horizontalInset);
}

qreal AppToastProgressBarFill::progress(Clock::Duration elapsed) const {
    if (!duration || *duration <= 0) {
        return duration ? 0.0 : 1.0;
    }
    const double seconds = std::chrono::duration_cast<std::chrono::duration<double>>(elapsed).count();
    return qBound(0.0, 1.0 - seconds / *duration, 1.0);
}

QRectF AppToastProgressBarFill::fillRect(qreal offeredWidth, qreal progress) const {
    const qreal track = trackWidth(offeredWidth);
    const qreal width = track * qBound(0.0, progress, 1.0);
    if (width <= 0) {
        return {};
    }
    return QRectF(horizontalInset, 0, width, height);
}

QColor AppToastProgressBarFill::color(const AppPalette& palette) const {
    return foregroundColor.value_or(palette.buttons.primaryHoverBackground);
}

AppToastProgressBar::AppToastProgressBar(Clock& clock, QString resetKey, AppToastProgressBarFill fill,
                                         QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_resetKey(std::move(resetKey))
    , m_fill(fill) {
    setFixedHeight(qCeil(m_fill.height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppToastProgressBar::sizeHint() const {
    return {qCeil(2 * m_fill.horizontalInset), qCeil(m_fill.height)};
}

void AppToastProgressBar::setResetKey(const QString& resetKey) {
    if (resetKey == m_resetKey) {
        return;
    }
    m_resetKey = resetKey;
    m_startedAt.reset();
    m_repaint.stop();
    if (isVisible()) {
        start();
    }
    update();
}

qreal AppToastProgressBar::progress() const {
    if (!m_startedAt) {
        return 1.0;
    }
    return m_fill.progress(m_clock.continuousNow() - *m_startedAt);
}

void AppToastProgressBar::showEvent(QShowEvent*) {
    if (!m_startedAt) {
        start();
    }
}

void AppToastProgressBar::resizeEvent(QResizeEvent*) {
    if (m_startedAt) {
        scheduleRepaint();
    }
}

void AppToastProgressBar::start() {
    if (!m_fill.duration) {
        return;
    }
    m_startedAt = m_clock.continuousNow();
    scheduleRepaint();
}

void AppToastProgressBar::scheduleRepaint() {
    // Repaint only as often as the fill loses a device pixel, and stop once it is empty.
    const qreal pixels = m_fill.trackWidth(width()) * devicePixelRatioF();
    if (!m_fill.duration || pixels <= 0 || progress() <= 0) {
        m_repaint.stop();
        return;
    }
    const auto step =
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(*m_fill.duration / pixels));
    m_repaint = m_clock.startTimer(
        qMax<Clock::Duration>(step, milliseconds(16)),
        [this] {
            update();
            if (progress() <= 0) {
                m_repaint.stop();
            }
        },
        true);
}

void AppToastProgressBar::paintEvent(QPaintEvent*) {
    const QRectF fill = m_fill.fillRect(width(), progress());
    if (fill.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(fill, m_fill.color(appPaletteOf(this)));
}

AppToastView::AppToastView(Clock& clock, AppToastConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_configuration(std::move(configuration))
    , m_surface(new FloatingGlassSurface(AppToastLayout::cornerRadius, this))
    , m_border(new ToastBorder(this)) {
    setMinimumWidth(qCeil(AppToastLayout::minimumWidth));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild(false);
}

void AppToastView::setConfiguration(AppToastConfiguration configuration) {
    // The same toast (same id) keeps its countdown running whatever else changed.
    const bool sameCountdown =
        configuration.id == m_configuration.id && configuration.duration == m_configuration.duration;
    m_configuration = std::move(configuration);
    rebuild(sameCountdown);
}

void AppToastView::rebuild(bool keepCountdown) {
    AppToastProgressBar* kept = keepCountdown ? m_countdown : nullptr;
    m_actionLink = nullptr;
    m_closeButton = nullptr;
    m_countdown = nullptr;

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(
        qRound(AppToastLayout::horizontalPadding), qRound(AppToastLayout::verticalPadding),
        qRound(AppToastLayout::horizontalPadding), qRound(AppToastLayout::verticalPadding));
    row->setSpacing(qRound(AppToastLayout::spacing));
    m_message = new ToastMessage(m_configuration.message, content);
    row->addWidget(m_message);
    // The flexible space of at least 6 points, with the row's spacing on either side of it
    // (only before it when no control follows). Qt adds no spacing next to a spacer item.
    const bool controlsFollow = m_configuration.showsActionLink() || m_configuration.showsCloseButton();
    const qreal gap =
        AppToastLayout::spacing + AppToastLayout::minimumGap + (controlsFollow ? AppToastLayout::spacing : 0);
    row->addSpacerItem(new QSpacerItem(qRound(gap), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (m_configuration.showsActionLink()) {
        AutomationLinkButtonConfiguration link;
        link.title = *m_configuration.actionTitle;
        link.action = m_configuration.action;
        link.fontSize = 12;
        m_actionLink = new AutomationLinkButton(std::move(link), content);
        row->addWidget(m_actionLink);
    }
    if (m_configuration.showsCloseButton()) {
        m_closeButton = new ToastCloseButton(m_configuration.onClose, content);
        row->addWidget(m_closeButton);
    }
    stack->addLayout(row);
    if (m_configuration.showsCountdown()) {
        AppToastProgressBarFill fill;
        fill.duration = m_configuration.duration;
        fill.height = AppToastLayout::barHeight;
        fill.horizontalInset = AppToastLayout::barInset;
        if (kept) {
            kept->setParent(content);
        }
        m_countdown = kept ? kept
                           : new AppToastProgressBar(
                                 m_clock, m_configuration.id.toString(QUuid::WithoutBraces), fill, content);
        stack->addWidget(m_countdown);
    }
    m_surface->setContent(content);
    if (isVisible()) {
        // On screen now, not at the next turn of the event loop: the countdown starts here.
        for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->show();
        }
    }
    m_border->raise();
    updateGeometry();
    layoutSurface();
}

QSize AppToastView::sizeHint() const {
    const QSize content = m_surface->sizeHint();
    return {qMax(content.width(), qCeil(AppToastLayout::minimumWidth)), content.height()};
}

void AppToastView::resizeEvent(QResizeEvent*) { layoutSurface(); }

void AppToastView::layoutSurface() {
    m_surface->setGeometry(rect());
    m_border->setGeometry(rect());
}

QString AppToastView::displayedMessage() const { return static_cast<ToastMessage*>(m_message)->displayed(); }

void AppToastView::paintShadows(QPainter& painter, const QRectF& rect) {
    FloatingGlassSurface::paintShadows(painter, rect, AppToastLayout::cornerRadius);
    paintSoftShadow(painter, GlassShape{rect, AppToastLayout::cornerRadius},
                    {withOpacity(Qt::black, 0.16), 5, 1});
}

} // namespace mivo
