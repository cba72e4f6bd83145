#pragma once

#include "platform/clock.h"
#include "ui/editor/rule_execution_status_button_model.h"

#include <QFont>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace mivo {

class AnalyticsTracker;
class Clock;
class ExecutionLogWindowCoordinator;
class InstantTooltipAnchor;
class RuleExecutionStatusStore;

/// The editor header's status line: what the rule's current or last run is doing or how it
/// ended, or that its trigger could not be armed, as a short text and a coloured symbol, with
/// an instant tooltip of the details. A click inspects the run (when the rule can be inspected)
/// and opens the log window on it; hovering marks the rule as hovered in the status store.
/// Hidden while the rule has no run to report and its trigger is armed. Painted from the palette. It follows
/// every change of the status store at once (content, tooltip, layout and drawing), unless it was redrawn
/// less than a frame ago: then once at that frame's end, with whatever changed meanwhile, so runs that start
/// and end many times a frame cost one content and one redraw a frame, not two a run. Asking for its content
/// or tooltip, a press and a click take the latest change at once; while the button is not shown (its window
/// or the header hidden), changes wait for it to show. Where the header leaves too little room
/// (the node drawer open), the time goes before the status is cut.
///
/// Main thread. The services must outlive the button.
class RuleExecutionStatusButton final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RuleExecutionStatusStore& statusStore;
        ExecutionLogWindowCoordinator& logWindow;
        AnalyticsTracker& analytics;
        Clock& clock;
        /// Creates the log window when it is not open ("execution-logs").
        std::function<void()> openWindow;
    };

    RuleExecutionStatusButton(const QUuid& ruleID, Services services, QWidget* parent = nullptr);
    ~RuleExecutionStatusButton() override;

    /// Whether a click also inspects the run: the rule's validation found no error.
    void setInspectionAvailable(bool available);
    /// What it shows, with any change still waiting for the frame's end taken first.
    const std::optional<RuleExecutionStatusButtonContent>& content();
    InstantTooltipAnchor* tooltip();

    /// What a click does: inspect (when available), then open the log window on the run.
    void click();

    /// The width of its narrowest form while it shows a status: the symbol alone.
    static constexpr int narrowestWidth = 15;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The line as drawn in the button's present width: the whole text, else the status alone
    /// ("Succeeded" without its time), else the status cut short (a refused trigger's line is
    /// cut short at once).
    QString displayedText() const;
    /// Where that line is drawn: the width before the symbol.
    QRectF textRect() const;
    /// `line` where it fits in `width`, else `brief`, else `brief` cut short.
    static QString fittingLine(const QString& line, const QString& brief, const QFont& font, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Applies the store's status now when the button shows nothing yet, else at the end of the
    /// frame under way (one starts if none is).
    void refresh();
    void applyPendingRefresh();
    void applyStatus();
    /// Lays out and repaints the button now, or at the end of the frame under way.
    void redraw();
    /// Starts a frame unless one is under way: what changed meanwhile is applied when it ends.
    void startFrame();
    QString text() const;
    /// The width of `line` in `font`; the last two lines measured are kept, since layouts and
    /// paints ask for the same line many times between changes, and runs go back and forth
    /// between two lines ("Running…" and how the last one ended).
    qreal lineWidth(const QString& line, const QFont& font) const;

    QUuid m_ruleID;
    Services m_services;
    bool m_isInspectionAvailable = false;
    bool m_pressed = false;
    std::optional<RuleExecutionStatusButtonContent> m_content;
    /// What `m_content` was made of.
    RuleExecutionStatusButtonInputs m_inputs;
    /// Whether `m_content` has been shown once: after that, only a change is shown again.
    bool m_isShown = false;
    /// Owned by the button (a child object).
    InstantTooltipAnchor* m_tooltip = nullptr;
    struct MeasuredLine {
        QString line;
        QFont font;
        qreal width = 0;
    };
    /// The latest first.
    mutable std::array<std::optional<MeasuredLine>, 2> m_measured;
    /// The size hint the header last laid the button out with.
    QSize m_laidOutSize;
    /// Runs for a frame from a change; what changes meanwhile is drawn once, when it ends.
    ClockTimer m_redrawFrame;
    bool m_redrawPending = false;
    /// The store changed during the frame: the content is made again when it ends.
    bool m_refreshPending = false;
};

} // namespace mivo
