#pragma once

#include "actions/feedback/action_status_toasts.h"
#include "platform/clock.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mivo {

class AppToastProgressBar;
class AutomationIconButton;
class AutomationLinkButton;
class WaveformSymbol;
class Workspace;

/// What a toast's buttons reach outside the toast.
struct ActionStatusToastActions {
    /// Removes the toast of this id (the Close button).
    std::function<void(const QUuid& id)> dismiss;
    /// Reveals files and opens folders; null leaves the links without effect.
    Workspace* workspace = nullptr;
    /// Opens the log window at a failed download's run; none leaves "View Logs" out.
    std::function<void(const QUuid& executionID)> showExecution;
};

/// The speech text's row: one line, never cut, that scrolls once to its end when it is wider
/// than the row (see `action_status_toast_texts::speechScroll`), on the clock.
class ActionStatusScrollingText final : public QWidget {
    Q_OBJECT
public:
    ActionStatusScrollingText(Clock& clock, qreal width, QWidget* parent = nullptr);

    /// A new text starts at offset 0 and scrolls from there; the same text changes nothing.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    /// How far the text is moved left now (0 or negative).
    qreal textOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Clock& m_clock;
    QString m_text;
    qreal m_overflow = 0;
    qreal m_duration = 0;
    Clock::Duration m_startedAt{};
    ClockTimer m_animation;
};

/// The speech toast, 300 × 64: "Speaking" with a Stop button, and the text being spoken.
class ActionStatusSpeechToastView final : public QWidget {
    Q_OBJECT
public:
    ActionStatusSpeechToastView(Clock& clock, ActionStatusSpeechContent content, QWidget* parent = nullptr);

    void setContent(ActionStatusSpeechContent content);
    ActionStatusScrollingText* scrollingText() const { return m_text; }
    AutomationIconButton* stopButton() const { return m_stop; }
    /// Which bar of the "waveform" symbol is lit; -1 while the toast does not show.
    int waveformLitLayer() const;

private:
    void applyPalette();

    ActionStatusSpeechContent m_content;
    WaveformSymbol* m_waveform;
    ActionStatusScrollingText* m_text;
    AutomationIconButton* m_stop;
};

/// The download toast, 360 × 64, by phase: the phase symbol, "Download from URL" and the
/// destination link; the status (the address, the progress with its counts, or the result),
/// the result link ("Show in File Manager", "View Logs") and Stop or Close; the countdown bar
/// when the toast removes itself.
class ActionStatusDownloadToastView final : public QWidget {
    Q_OBJECT
public:
    ActionStatusDownloadToastView(Clock& clock, QUuid id, ActionStatusDownloadContent content,
                                  ActionStatusToastActions actions, QWidget* parent = nullptr);

    void setContent(ActionStatusDownloadContent content);
    const ActionStatusDownloadContent& content() const { return m_content; }

    /// The phase symbol's name.
    QString phaseSymbol() const;
    /// The status text as written ("Downloading from <address>", "<bytes> · <speed>", …).
    QString statusText() const;
    /// The result link shown, null when none.
    AutomationLinkButton* resultLink() const;
    /// The destination link's label and help; empty while it is hidden.
    QString destinationLabel() const;
    QString destinationHelp() const;
    /// Stop or Close, whichever shows; null when neither.
    AutomationIconButton* trailingButton() const;
    AppToastProgressBar* countdown() const { return m_countdown; }
    /// Whether the speed and its separator are drawn (they keep their space either way).
    bool showsSpeed() const;
    /// Whether the progress bar shows no fraction (no expected size).
    bool isIndeterminate() const;
    /// The scale the byte counts are drawn at: below 1 when they shrink to fit (85 % at most).
    qreal countsScale() const;

    /// Reveals the downloaded file when it is still there, else opens its folder.
    void revealDownloadedFile();
    void openDestinationFolder();
    /// The destination link: reveals the file after success, else opens the folder.
    void destinationLinkAction();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applyPalette();
    /// A countdown bar for the content's countdown (a new duration needs a new bar).
    void makeCountdown();
    /// The countdown bar lies over the toast's bottom edge.
    void placeCountdown();

    Clock& m_clock;
    QUuid m_id;
    ActionStatusDownloadContent m_content;
    ActionStatusToastActions m_actions;
    struct Parts;
    std::shared_ptr<Parts> m_parts;
    AppToastProgressBar* m_countdown = nullptr;
};

/// What a toast window holds: the speech or the download view for the toast's entry. A new
/// entry of the same kind updates the view in place; another kind replaces it (and the size).
class ActionStatusToastRootView final : public QWidget {
    Q_OBJECT
public:
    ActionStatusToastRootView(Clock& clock, ActionStatusToastEntry entry, ActionStatusToastActions actions,
                              QWidget* parent = nullptr);

    void setEntry(ActionStatusToastEntry entry);
    const ActionStatusToastEntry& entry() const { return m_entry; }

    ActionStatusSpeechToastView* speechView() const;
    ActionStatusDownloadToastView* downloadView() const;

private:
    void build();

    Clock& m_clock;
    ActionStatusToastEntry m_entry;
    ActionStatusToastActions m_actions;
    QPointer<QWidget> m_view;
};

} // namespace mivo
