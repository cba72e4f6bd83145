#pragma once

#include "platform/clock.h"

#include <QColor>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace mivo {

struct AppPalette;
class AutomationLinkButton;
class FloatingGlassSurface;

/// One toast: a one-line message, optionally an action link, a close button and a countdown.
/// The callbacks take no part in equality.
struct AppToastConfiguration {
    QUuid id = QUuid::createUuid();
    QString message;
    /// Title of the action link; no link without it (and without `action`).
    std::optional<QString> actionTitle;
    /// How long the toast is meant to stay, in seconds; no countdown bar without it.
    std::optional<double> duration;
    bool isClosable = false;
    std::function<void()> action;
    std::function<void()> onClose;

    bool showsActionLink() const { return actionTitle.has_value() && bool(action); }
    bool showsCloseButton() const { return isClosable && bool(onClose); }
    bool showsCountdown() const { return duration.has_value(); }

    friend bool operator==(const AppToastConfiguration& a, const AppToastConfiguration& b) {
        return a.id == b.id && a.message == b.message && a.actionTitle == b.actionTitle &&
               a.duration == b.duration && a.isClosable == b.isClosable;
    }
};

/// Metrics of the toast card.
struct AppToastLayout {
    static constexpr qreal minimumWidth = 280;
    static constexpr qreal horizontalPadding = 14;
    static constexpr qreal verticalPadding = 10;
    static constexpr qreal spacing = 10;
    static constexpr qreal minimumGap = 6;
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal messageSize = 12;
    static constexpr qreal closeSymbolSize = 9.5;
    static constexpr qreal closeFrame = 16;
    static constexpr qreal barHeight = 1;
    static constexpr qreal barInset = 12;
};

/// The countdown line: full at first, emptying linearly over `duration`, towards the leading
/// side.
struct AppToastProgressBarFill {
    std::optional<double> duration;
    qreal height = 1;
    qreal horizontalInset = 0;
    std::optional<QColor> foregroundColor;

    /// The offered width less both insets, never below 0.
    qreal trackWidth(qreal offeredWidth) const;
    /// The fraction left `elapsed` after the bar came on screen (1 without a duration).
    qreal progress(Clock::Duration elapsed) const;
    /// The drawn rectangle in a bar `offeredWidth` wide; empty when nothing is drawn.
    QRectF fillRect(qreal offeredWidth, qreal progress) const;
    QColor color(const AppPalette& palette) const;
};

/// The countdown bar widget: starts full when shown, restarts when its reset key changes.
/// Its time runs on the clock.
class AppToastProgressBar final : public QWidget {
    Q_OBJECT
public:
    AppToastProgressBar(Clock& clock, QString resetKey, AppToastProgressBarFill fill,
                        QWidget* parent = nullptr);

    /// A new key starts the countdown again from full; the same key leaves it running.
    void setResetKey(const QString& resetKey);
    qreal progress() const;
    const AppToastProgressBarFill& fill() const { return m_fill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void scheduleRepaint();

    Clock& m_clock;
    QString m_resetKey;
    AppToastProgressBarFill m_fill;
    std::optional<Clock::Duration> m_startedAt;
    ClockTimer m_repaint;
};

/// A toast card. Passive: the host places it, removes it and decides what the callbacks do.
class AppToastView final : public QWidget {
    Q_OBJECT
public:
    AppToastView(Clock& clock, AppToastConfiguration configuration, QWidget* parent = nullptr);

    const AppToastConfiguration& configuration() const { return m_configuration; }
    /// Shows another toast (a new id restarts the countdown) or the same one changed.
    void setConfiguration(AppToastConfiguration configuration);

    AutomationLinkButton* actionLink() const { return m_actionLink; }
    QWidget* closeButton() const { return m_closeButton; }
    AppToastProgressBar* countdown() const { return m_countdown; }
    /// The message as drawn: one line, cut short when it does not fit.
    QString displayedMessage() const;

    /// The toast's shadows around `rect` (in the painter's coordinates): they fall outside the
    /// toast, so its host paints them.
    static void paintShadows(QPainter& painter, const QRectF& rect);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(bool keepCountdown);
    void layoutSurface();

    Clock& m_clock;
    AppToastConfiguration m_configuration;
    FloatingGlassSurface* m_surface;
    QWidget* m_border;
    QWidget* m_message = nullptr;
    AutomationLinkButton* m_actionLink = nullptr;
    QWidget* m_closeButton = nullptr;
    AppToastProgressBar* m_countdown = nullptr;
};

} // namespace mivo
