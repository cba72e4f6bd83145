#include "ui/toasts/action_status_toast_views.h"

#include "platform/workspace.h"
#include "shared/localization.h"
#include "ui/toasts/action_status_toast_model.h"
#include "ui/toasts/action_status_toast_texts.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/symbols.h"
#include "widgets/theme/system_font.h"

#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <cmath>

namespace mivo {

namespace {

using namespace std::chrono_literals;
namespace texts = action_status_toast_texts;

constexpr int rowHeight = 24;
constexpr int symbolWidth = 12;
constexpr int rowSpacing = 7;
constexpr int statusIndent = symbolWidth + rowSpacing;
constexpr int scrollingTextHeight = 17;
constexpr Clock::Duration animationStep = 16ms;

QString uiText(const char* key, const char* english) {
    return localizedAppString(QString::fromUtf8(key), QString::fromUtf8(english), AppStringTable::AppUI);
}

using ColorRole = std::function<QColor(const AppPalette&)>;

QColor secondaryText(const AppPalette& palette) { return palette.secondaryText; }

/// One line of plain text painted in a palette colour.
class ToastLabel final : public QWidget {
public:
    ToastLabel(QString text, QFont font, ColorRole color, Qt::TextElideMode elide, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_font(std::move(font))
        , m_color(std::move(color))
        , m_elide(elide) {
        setSizePolicy(elide == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                      QSizePolicy::Fixed);
    }

    void setText(const QString& text) {
        if (text != m_text) {
            m_text = text;
            updateGeometry();
            update();
        }
    }
    const QString& text() const { return m_text; }
    void setColor(ColorRole color) {
        m_color = std::move(color);
        update();
    }
    void setUnderlined(bool underlined) {
        m_font.setUnderline(underlined);
        update();
    }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }
    /// Text wider than the label shrinks down to `scale` of its size before it is cut.
    void setMinimumScale(qreal scale) {
        m_minimumScale = scale;
        update();
    }
    /// The scale the text is drawn at in the label's present width.
    qreal fontScale() const {
        if (m_minimumScale >= 1 || m_text.isEmpty()) {
            return 1;
        }
        const qreal advance = QFontMetricsF(m_font).horizontalAdvance(m_text);
        return advance <= width() ? 1 : std::max(m_minimumScale, width() / advance);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(m_font);
        return {qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height())};
    }
    QSize minimumSizeHint() const override {
        return m_elide == Qt::ElideNone ? sizeHint() : QSize(0, sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        QFont font = m_font;
        if (const qreal scale = fontScale(); scale < 1) {
            font.setPointSizeF(font.pointSizeF() * scale);
        }
        painter.setFont(font);
        painter.setPen(m_color(appPaletteOf(this)));
        const QString shown =
            m_elide == Qt::ElideNone ? m_text : QFontMetricsF(font).elidedText(m_text, m_elide, width());
        painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

private:
    QString m_text;
    QFont m_font;
    ColorRole m_color;
    Qt::TextElideMode m_elide;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    qreal m_opacity = 1;
    qreal m_minimumScale = 1;
};

/// A symbol in a palette colour.
class ToastSymbol final : public QWidget {
public:
    ToastSymbol(QString name, ColorRole color, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_color(std::move(color)) {
        setFixedSize(symbolWidth, rowHeight);
    }
    void set(const QString& name, ColorRole color) {
        m_name = name;
        m_color = std::move(color);
        update();
    }
    const QString& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF square(0, (height() - symbolWidth) / 2.0, symbolWidth, symbolWidth);
        paintSymbol(painter, square, m_name, m_color(appPaletteOf(this)));
    }

private:
    QString m_name;
    ColorRole m_color;
};

/// The destination path: a link label cut at its head, underlined while the pointer is on it.
class DestinationLink final : public QWidget {
public:
    DestinationLink(std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_action(std::move(action))
        , m_label(new ToastLabel({}, systemFont(12), secondaryText, Qt::ElideLeft, this)) {
        m_label->setAlignment(Qt::AlignTrailing);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_label);
    }
    ToastLabel* label() const { return m_label; }

protected:
    void enterEvent(QEnterEvent*) override { m_label->setUnderlined(true); }
    void leaveEvent(QEvent*) override { m_label->setUnderlined(false); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) {
            m_action();
        }
    }
    void mousePressEvent(QMouseEvent*) override {}

private:
    std::function<void()> m_action;
    ToastLabel* m_label;
};

/// The 80-point progress bar: a 3-point capsule filled by the fraction, or a sliding segment
/// while no size is known.
class DownloadProgressBar final : public QWidget {
public:
    DownloadProgressBar(Clock& clock, QWidget* parent)
        : QWidget(parent)
        , m_clock(clock) {
        setFixedSize(80, rowHeight);
    }
    void setProgress(const ActionStatusDownloadProgress& progress) {
        const bool indeterminate = !progress.totalBytesExpected;
        m_fraction =
            indeterminate
                ? 0
                : std::clamp(double(progress.bytesWritten) / double(*progress.totalBytesExpected), 0.0, 1.0);
        if (indeterminate != m_indeterminate) {
            m_indeterminate = indeterminate;
            m_animation.stop();
            if (indeterminate) {
                m_animation = m_clock.startTimer(
                    33ms, [this] { update(); }, true);
            }
        }
        update();
    }
    bool isIndeterminate() const { return m_indeterminate; }

protected:
    void hideEvent(QHideEvent*) override { m_animation.stop(); }
    void showEvent(QShowEvent*) override {
        if (m_indeterminate && !m_animation.isActive()) {
            m_animation = m_clock.startTimer(
                33ms, [this] { update(); }, true);
        }
    }
    void paintEvent(QPaintEvent*) override {
        const AppPalette& palette = appPaletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, (height() - 3) / 2.0, width(), 3);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 1.5, 1.5);
        painter.fillPath(trackPath, withOpacity(palette.secondaryText, 0.16));
        QRectF fill = track;
        if (m_indeterminate) {
            // A segment of a third of the track that sweeps across once a second.
            const double seconds = std::chrono::duration<double>(m_clock.continuousNow()).count();
            const double phase = seconds - std::floor(seconds);
            fill.setWidth(track.width() / 3);
            fill.moveLeft(-fill.width() + phase * (track.width() + fill.width()));
            fill = fill.intersected(track);
        } else {
            fill.setWidth(track.width() * m_fraction);
        }
        if (fill.width() > 0) {
            QPainterPath fillPath;
            fillPath.addRoundedRect(fill, 1.5, 1.5);
            painter.fillPath(fillPath, palette.activeForeground);
        }
    }

private:
    Clock& m_clock;
    double m_fraction = 0;
    bool m_indeterminate = false;
    ClockTimer m_animation;
};

AutomationIconButtonConfiguration toastButton(const QString& symbol, const QString& help,
                                              std::function<void()> action, std::optional<QColor> color) {
    AutomationIconButtonConfiguration button;
    button.systemName = symbol;
    button.help = help;
    button.action = std::move(action);
    button.iconSize = 10;
    button.buttonSize = 24;
    button.iconWeight = QFont::DemiBold;
    button.iconOffset = QSizeF(0, -0.5);
    button.foregroundOverride = std::move(color);
    return button;
}

AutomationIconButtonConfiguration stopButtonConfiguration(const AppPalette& palette,
                                                          std::function<void()> action) {
    return toastButton(QStringLiteral("stop.fill"), uiText("action-status.stop", "Stop"), std::move(action),
                       palette.dangerForeground);
}

AutomationLinkButton* resultLinkButton(const QString& title, const QString& help,
                                       std::function<void()> action, QWidget* parent) {
    AutomationLinkButtonConfiguration link;
    link.title = title;
    link.action = std::move(action);
    link.fontSize = 12;
    auto* button = new AutomationLinkButton(std::move(link), parent);
    button->setToolTip(help);
    return button;
}

QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* fixedRow(QWidget* parent, QHBoxLayout* layout) {
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(rowHeight);
    widget->setLayout(layout);
    return widget;
}

QVBoxLayout* toastColumn(QWidget* toast) {
    auto* column = new QVBoxLayout(toast);
    column->setContentsMargins(20, 8, 20, 6);
    column->setSpacing(1);
    return column;
}

void followPalette(QWidget* view, const std::function<void()>& apply) {
    if (const AppThemeRoot* root = AppThemeRoot::of(view)) {
        QObject::connect(root, &AppThemeRoot::paletteChanged, view, apply);
    }
}

} // namespace

/// The speech toast's "waveform": its bars light up one after another, over and over, while
/// the toast shows (the rest stay dimmed).
class WaveformSymbol final : public QWidget {
public:
    static constexpr int layerCount = 5;
    static constexpr std::chrono::milliseconds layerDuration{200};

    WaveformSymbol(Clock& clock, QWidget* parent)
        : QWidget(parent)
        , m_clock(clock) {
        setFixedSize(symbolWidth, rowHeight);
    }
    /// The lit bar, counted from the leading edge; -1 while the symbol does not show.
    int litLayer() const { return m_animation.isActive() ? m_litLayer : -1; }

protected:
    void showEvent(QShowEvent*) override {
        m_litLayer = 0;
        m_animation = m_clock.startTimer(
            layerDuration,
            [this] {
                m_litLayer = (m_litLayer + 1) % layerCount;
                update();
            },
            true);
    }
    void hideEvent(QHideEvent*) override { m_animation.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF square(0, (height() - symbolWidth) / 2.0, symbolWidth, symbolWidth);
        const QColor color = appPaletteOf(this).secondaryText;
        painter.setOpacity(0.35);
        paintSymbol(painter, square, QStringLiteral("waveform"), color);
        if (m_animation.isActive()) {
            const qreal band = square.width() / layerCount;
            painter.setOpacity(1);
            painter.setClipRect(
                QRectF(square.left() + band * m_litLayer, square.top(), band, square.height()));
            paintSymbol(painter, square, QStringLiteral("waveform"), color);
        }
    }

private:
    Clock& m_clock;
    int m_litLayer = 0;
    ClockTimer m_animation;
};

// ---- scrolling text

ActionStatusScrollingText::ActionStatusScrollingText(Clock& clock, qreal width, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock) {
    setFixedSize(qCeil(width), scrollingTextHeight);
}

void ActionStatusScrollingText::setText(const QString& text) {
    if (text == m_text && !m_text.isNull()) {
        return;
    }
    m_text = text;
    m_animation.stop();
    const texts::SpeechScroll scroll = texts::speechScroll(text, width());
    m_overflow = scroll.overflow;
    m_duration = scroll.duration;
    m_startedAt = m_clock.continuousNow();
    if (m_overflow > 0) {
        m_animation = m_clock.startTimer(
            animationStep,
            [this] {
                update();
                if (textOffset() <= -m_overflow) {
                    m_animation.stop();
                }
            },
            true);
    }
    update();
}

qreal ActionStatusScrollingText::textOffset() const {
    if (m_overflow <= 0) {
        return 0;
    }
    const double elapsed = std::chrono::duration<double>(m_clock.continuousNow() - m_startedAt).count();
    return -m_overflow * std::min(1.0, elapsed / m_duration);
}

void ActionStatusScrollingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setFont(systemFont(13));
    painter.setPen(appPaletteOf(this).secondaryText);
    const QFontMetricsF metrics(painter.font());
    const qreal textWidth = std::max<qreal>(width(), metrics.horizontalAdvance(m_text));
    painter.drawText(QRectF(textOffset(), 0, textWidth, height()),
                     int(Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine), m_text);
}

// ---- speech toast

ActionStatusSpeechToastView::ActionStatusSpeechToastView(Clock& clock, ActionStatusSpeechContent content,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content)) {
    setFixedSize(action_status_toast_model::speechToastSize);
    QVBoxLayout* column = toastColumn(this);

    QHBoxLayout* title = row(rowSpacing);
    m_waveform = new WaveformSymbol(clock, this);
    title->addWidget(m_waveform);
    title->addWidget(new ToastLabel(
        uiText("action-status.speech.speaking", "Speaking"), systemFont(14, QFont::DemiBold),
        [](const AppPalette& palette) { return palette.primaryText; }, Qt::ElideNone, this));
    title->addStretch(1);
    title->addSpacing(8);
    m_stop = new AutomationIconButton(stopButtonConfiguration(appPaletteOf(this),
                                                              [this] {
                                                                  if (m_content.stop) {
                                                                      m_content.stop();
                                                                  }
                                                              }),
                                      this);
    title->addWidget(m_stop);
    column->addWidget(fixedRow(this, title));

    QHBoxLayout* text = row(0);
    text->addSpacing(statusIndent);
    const int textWidth = action_status_toast_model::speechToastSize.width() - 40 - statusIndent;
    m_text = new ActionStatusScrollingText(clock, textWidth, this);
    m_text->setText(m_content.text);
    text->addWidget(m_text);
    text->addStretch(1);
    column->addWidget(fixedRow(this, text));
    column->addStretch(1);
    followPalette(this, [this] { applyPalette(); });
}

int ActionStatusSpeechToastView::waveformLitLayer() const { return m_waveform->litLayer(); }

void ActionStatusSpeechToastView::setContent(ActionStatusSpeechContent content) {
    m_content = std::move(content);
    m_text->setText(m_content.text);
}

void ActionStatusSpeechToastView::applyPalette() {
    AutomationIconButtonConfiguration configuration = m_stop->state().configuration();
    configuration.foregroundOverride = appPaletteOf(this).dangerForeground;
    m_stop->setConfiguration(std::move(configuration));
}

// ---- download toast

struct ActionStatusDownloadToastView::Parts {
    ToastSymbol* symbol = nullptr;
    DestinationLink* destination = nullptr;
    QWidget* started = nullptr;
    ToastLabel* address = nullptr;
    QWidget* progress = nullptr;
    DownloadProgressBar* bar = nullptr;
    ToastLabel* bytes = nullptr;
    ToastLabel* separator = nullptr;
    ToastLabel* speed = nullptr;
    ToastLabel* result = nullptr;
    AutomationLinkButton* showInFileManager = nullptr;
    AutomationLinkButton* viewLogs = nullptr;
    AutomationIconButton* stop = nullptr;
    AutomationIconButton* close = nullptr;
};

ActionStatusDownloadToastView::ActionStatusDownloadToastView(Clock& clock, QUuid id,
                                                             ActionStatusDownloadContent content,
                                                             ActionStatusToastActions actions,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_id(id)
    , m_content(std::move(content))
    , m_actions(std::move(actions))
    , m_parts(std::make_shared<Parts>()) {
    setFixedSize(action_status_toast_model::downloadToastSize);
    Parts& parts = *m_parts;
    QVBoxLayout* column = toastColumn(this);

    QHBoxLayout* header = row(rowSpacing);
    parts.symbol = new ToastSymbol({}, secondaryText, this);
    header->addWidget(parts.symbol);
    header->addWidget(new ToastLabel(
        uiText("action-status.download.title", "Download from URL"), systemFont(14, QFont::DemiBold),
        [](const AppPalette& palette) { return palette.primaryText; }, Qt::ElideNone, this));
    parts.destination = new DestinationLink([this] { destinationLinkAction(); }, this);
    header->addWidget(parts.destination, 1);
    header->addStretch(0);
    column->addWidget(fixedRow(this, header));

    QHBoxLayout* status = row(6);
    status->addSpacing(statusIndent - 6);
    parts.started = new QWidget(this);
    {
        QHBoxLayout* started = row(4);
        parts.started->setLayout(started);
        started->addWidget(
            new ToastLabel(uiText("action-status.download.downloading-from", "Downloading from"),
                           systemFont(13), secondaryText, Qt::ElideNone, parts.started));
        parts.address = new ToastLabel(
            {}, systemFont(13), [](const AppPalette& palette) { return palette.buttons.linkForeground; },
            Qt::ElideRight, parts.started);
        started->addWidget(parts.address, 1);
    }
    status->addWidget(parts.started, 1);
    parts.progress = new QWidget(this);
    {
        QHBoxLayout* progress = row(7);
        parts.progress->setLayout(progress);
        parts.bar = new DownloadProgressBar(clock, parts.progress);
        progress->addWidget(parts.bar);
        QHBoxLayout* counts = row(4);
        parts.bytes = new ToastLabel({}, systemFont(11), secondaryText, Qt::ElideNone, parts.progress);
        parts.bytes->setAlignment(Qt::AlignTrailing);
        parts.bytes->setFixedWidth(108);
        parts.bytes->setMinimumScale(0.85);
        parts.separator = new ToastLabel(uiText("action-status.download.separator", "·"), systemFont(11),
                                         secondaryText, Qt::ElideNone, parts.progress);
        parts.speed = new ToastLabel({}, systemFont(11), secondaryText, Qt::ElideNone, parts.progress);
        parts.speed->setFixedWidth(54);
        parts.speed->setMinimumScale(0.85);
        counts->addWidget(parts.bytes);
        counts->addWidget(parts.separator);
        counts->addWidget(parts.speed);
        progress->addLayout(counts);
        progress->addStretch(1);
    }
    status->addWidget(parts.progress, 1);
    parts.result = new ToastLabel({}, systemFont(13), secondaryText, Qt::ElideNone, this);
    status->addWidget(parts.result);
    parts.showInFileManager = resultLinkButton(
        uiText("action-status.download.show-in-file-manager", "Show in File Manager"),
        uiText("action-status.download.show-downloaded-file", "Show Downloaded File in File Manager"),
        [this] { revealDownloadedFile(); }, this);
    status->addWidget(parts.showInFileManager);
    parts.viewLogs = resultLinkButton(
        uiText("action-status.download.view-logs", "View Logs"),
        uiText("action-status.download.view-failure-details", "View Failure Details"),
        [this] {
            if (m_actions.showExecution && m_content.executionID) {
                m_actions.showExecution(*m_content.executionID);
            }
        },
        this);
    status->addWidget(parts.viewLogs);
    status->addStretch(1);
    status->addSpacing(2);
    parts.stop = new AutomationIconButton(stopButtonConfiguration(appPaletteOf(this),
                                                                  [this] {
                                                                      if (m_content.stop) {
                                                                          m_content.stop();
                                                                      }
                                                                  }),
                                          this);
    parts.close =
        new AutomationIconButton(toastButton(
                                     QStringLiteral("xmark"), uiText("action-status.close", "Close"),
                                     [this] {
                                         if (m_actions.dismiss) {
                                             m_actions.dismiss(m_id);
                                         }
                                     },
                                     std::nullopt),
                                 this);
    status->addWidget(parts.stop);
    status->addWidget(parts.close);
    column->addWidget(fixedRow(this, status));
    column->addStretch(1);

    makeCountdown();
    followPalette(this, [this] { applyPalette(); });
    refresh();
}

void ActionStatusDownloadToastView::setContent(ActionStatusDownloadContent content) {
    const bool countdownChanged =
        content.autoDismiss.has_value() != m_content.autoDismiss.has_value() ||
        (content.autoDismiss && content.autoDismiss->duration != m_content.autoDismiss->duration);
    m_content = std::move(content);
    if (countdownChanged) {
        makeCountdown();
    } else if (m_content.autoDismiss) {
        m_countdown->setResetKey(m_content.autoDismiss->id.toString());
    }
    refresh();
}

void ActionStatusDownloadToastView::refresh() {
    Parts& parts = *m_parts;
    const ActionStatusDownloadPhase& phase = m_content.phase;
    const auto* progress = std::get_if<ActionStatusDownloadProgress>(&phase);
    const bool started = std::holds_alternative<ActionStatusDownloadStarted>(phase);
    const bool succeeded = std::holds_alternative<ActionStatusDownloadSucceeded>(phase);
    const bool failed = std::holds_alternative<ActionStatusDownloadFailed>(phase);

    if (started) {
        parts.symbol->set(QStringLiteral("clock"), secondaryText);
    } else if (progress) {
        parts.symbol->set(QStringLiteral("arrow.down.circle"),
                          [](const AppPalette& palette) { return palette.activeForeground; });
    } else if (succeeded) {
        parts.symbol->set(QStringLiteral("checkmark.circle"),
                          [](const AppPalette& palette) { return palette.successForeground; });
    } else {
        parts.symbol->set(QStringLiteral("xmark.circle"),
                          [](const AppPalette& palette) { return palette.dangerForeground; });
    }

    parts.destination->setVisible(m_content.showsDestinationPath);
    parts.destination->label()->setText(
        texts::destinationPathLabel(m_content.destinationFolder, m_content.fileName));
    parts.destination->setToolTip(texts::destinationHelpText(m_content));

    parts.started->setVisible(started);
    parts.address->setText(m_content.sourceURL);
    parts.progress->setVisible(progress != nullptr);
    if (progress) {
        parts.bar->setProgress(*progress);
        parts.bytes->setText(texts::byteProgress(*progress));
        parts.speed->setText(texts::speedText(progress->bytesPerSecond));
        const qreal opacity = texts::showsSpeed(progress->bytesPerSecond) ? 1 : 0;
        parts.separator->setOpacity(opacity);
        parts.speed->setOpacity(opacity);
    }
    parts.result->setVisible(succeeded || failed);
    parts.result->setText(succeeded ? uiText("action-status.download.completed", "Download completed")
                                    : uiText("action-status.download.failed", "Download failed"));
    parts.showInFileManager->setVisible(succeeded);
    parts.viewLogs->setVisible(failed && m_content.executionID && m_actions.showExecution);
    parts.stop->setVisible((started || progress) && bool(m_content.stop));
    parts.close->setVisible(succeeded || failed);
    m_countdown->setVisible(m_content.autoDismiss.has_value());
    m_countdown->raise();
}

void ActionStatusDownloadToastView::makeCountdown() {
    delete m_countdown;
    AppToastProgressBarFill fill;
    fill.height = 1;
    fill.horizontalInset = 28;
    fill.duration =
        m_content.autoDismiss ? std::optional<double>(m_content.autoDismiss->duration) : std::nullopt;
    m_countdown = new AppToastProgressBar(
        m_clock, m_content.autoDismiss ? m_content.autoDismiss->id.toString() : QString(), fill, this);
    placeCountdown();
}

void ActionStatusDownloadToastView::resizeEvent(QResizeEvent*) { placeCountdown(); }

void ActionStatusDownloadToastView::placeCountdown() {
    m_countdown->setGeometry(0, height() - m_countdown->height(), width(), m_countdown->height());
}

void ActionStatusDownloadToastView::applyPalette() {
    AutomationIconButtonConfiguration configuration = m_parts->stop->state().configuration();
    configuration.foregroundOverride = appPaletteOf(this).dangerForeground;
    m_parts->stop->setConfiguration(std::move(configuration));
}

QString ActionStatusDownloadToastView::phaseSymbol() const { return m_parts->symbol->name(); }

QString ActionStatusDownloadToastView::statusText() const {
    const Parts& parts = *m_parts;
    if (!parts.started->isHidden()) {
        return uiText("action-status.download.downloading-from", "Downloading from") + u' ' +
               parts.address->text();
    }
    if (!parts.progress->isHidden()) {
        return parts.bytes->text() + QStringLiteral(" · ") + parts.speed->text();
    }
    return parts.result->text();
}

AutomationLinkButton* ActionStatusDownloadToastView::resultLink() const {
    if (!m_parts->showInFileManager->isHidden()) {
        return m_parts->showInFileManager;
    }
    return m_parts->viewLogs->isHidden() ? nullptr : m_parts->viewLogs;
}

QString ActionStatusDownloadToastView::destinationLabel() const {
    return m_parts->destination->isHidden() ? QString() : m_parts->destination->label()->text();
}

QString ActionStatusDownloadToastView::destinationHelp() const {
    return m_parts->destination->isHidden() ? QString() : m_parts->destination->toolTip();
}

AutomationIconButton* ActionStatusDownloadToastView::trailingButton() const {
    if (!m_parts->stop->isHidden()) {
        return m_parts->stop;
    }
    return m_parts->close->isHidden() ? nullptr : m_parts->close;
}

bool ActionStatusDownloadToastView::showsSpeed() const {
    const auto* progress = std::get_if<ActionStatusDownloadProgress>(&m_content.phase);
    return progress && texts::showsSpeed(progress->bytesPerSecond);
}

bool ActionStatusDownloadToastView::isIndeterminate() const { return m_parts->bar->isIndeterminate(); }

qreal ActionStatusDownloadToastView::countsScale() const { return m_parts->bytes->fontScale(); }

void ActionStatusDownloadToastView::revealDownloadedFile() {
    if (!m_actions.workspace) {
        return;
    }
    const QString folder = texts::destinationFolderPath(m_content.destinationFolder);
    const QString file = QDir(folder).filePath(m_content.fileName);
    // Whether the file is still there is asked off the main thread: the folder may be on a
    // slow or stalled file system.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, file, folder] {
        watcher->deleteLater();
        if (watcher->result()) {
            m_actions.workspace->revealItem(file);
        } else {
            m_actions.workspace->openFolder(folder);
        }
    });
    watcher->setFuture(QtConcurrent::run([file] { return QFileInfo(file).isFile(); }));
}

void ActionStatusDownloadToastView::openDestinationFolder() {
    if (m_actions.workspace) {
        m_actions.workspace->openFolder(texts::destinationFolderPath(m_content.destinationFolder));
    }
}

void ActionStatusDownloadToastView::destinationLinkAction() {
    if (std::holds_alternative<ActionStatusDownloadSucceeded>(m_content.phase)) {
        revealDownloadedFile();
    } else {
        openDestinationFolder();
    }
}

// ---- root

ActionStatusToastRootView::ActionStatusToastRootView(Clock& clock, ActionStatusToastEntry entry,
                                                     ActionStatusToastActions actions, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_entry(std::move(entry))
    , m_actions(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void ActionStatusToastRootView::build() {
    delete m_view;
    if (const auto* speech = std::get_if<ActionStatusSpeechContent>(&m_entry.content)) {
        m_view = new ActionStatusSpeechToastView(m_clock, *speech, this);
    } else {
        m_view = new ActionStatusDownloadToastView(
            m_clock, m_entry.id, std::get<ActionStatusDownloadContent>(m_entry.content), m_actions, this);
    }
    layout()->addWidget(m_view);
    setFixedSize(action_status_toast_model::toastSize(m_entry.content));
    m_view->show();
}

void ActionStatusToastRootView::setEntry(ActionStatusToastEntry entry) {
    const bool sameKind = entry.content.index() == m_entry.content.index();
    m_entry = std::move(entry);
    if (!sameKind) {
        build();
    } else if (auto* speech = speechView()) {
        speech->setContent(std::get<ActionStatusSpeechContent>(m_entry.content));
    } else if (auto* download = downloadView()) {
        download->setContent(std::get<ActionStatusDownloadContent>(m_entry.content));
    }
}

ActionStatusSpeechToastView* ActionStatusToastRootView::speechView() const {
    return qobject_cast<ActionStatusSpeechToastView*>(m_view.data());
}

ActionStatusDownloadToastView* ActionStatusToastRootView::downloadView() const {
    return qobject_cast<ActionStatusDownloadToastView*>(m_view.data());
}

} // namespace mivo
