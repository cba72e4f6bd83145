#pragma once

#include "platform/clock.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_link_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mivo {

/// What one run card shows. A status card counts 3 seconds without buttons; the confirmation
/// card counts 60 with Run and Cancel.
struct RuleExecutionConfirmationNotificationPresentation {
    QString title;
    QString message;
    Clock::Duration countdownDuration{};
    bool showsActionButtons = false;
    /// Why a run failed, under the message on a status card; empty for none.
    QString reason{};

    static RuleExecutionConfirmationNotificationPresentation status(QString title, QString message,
                                                                    QString reason = {});
    static RuleExecutionConfirmationNotificationPresentation confirmation(QString title, QString message);

    int cardHeight() const;
    /// The whole seconds the confirmation card shows in its countdown `elapsed` after it came
    /// up: 15 down to 1 over its last 15 seconds, none before or after (and none on a status card).
    std::optional<int> countdownSeconds(Clock::Duration elapsed) const;
};

/// One run card, 344 points wide: the application's icon, the title, the message with an
/// "Open Rule" link, on the confirmation card the countdown with Cancel and Run, and the
/// progress line at the bottom edge (always on a status card; on the confirmation card while
/// the countdown shows). Its time runs on the clock from when it was made.
class RuleExecutionConfirmationNotificationView final : public QWidget {
    Q_OBJECT
public:
    RuleExecutionConfirmationNotificationView(Clock& clock,
                                              RuleExecutionConfirmationNotificationPresentation presentation,
                                              std::function<void()> openRule, std::function<void()> run,
                                              std::function<void()> cancel, QWidget* parent = nullptr);

    const RuleExecutionConfirmationNotificationPresentation& presentation() const { return m_presentation; }
    /// The title and the message as shown: elided to the card's width.
    QString titleText() const;
    QString messageText() const;
    /// The reason's lines as shown, empty when there is none.
    QString reasonText() const;
    /// The countdown text as shown, empty while there is none.
    QString countdownText() const;
    /// The progress line, null while none is shown.
    AppToastProgressBar* progressLine() const { return m_progress; }
    AutomationLinkButton* openRuleLink() const { return m_openRule; }
    QWidget* runButton() const { return m_run; }
    QWidget* cancelButton() const { return m_cancel; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applyColours();
    void placeProgressLine();

    Clock& m_clock;
    RuleExecutionConfirmationNotificationPresentation m_presentation;
    Clock::Duration m_startedAt;
    ClockTimer m_tick;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_reason = nullptr;
    QLabel* m_countdown = nullptr;
    QPointer<AutomationLinkButton> m_openRule;
    QHBoxLayout* m_messageRow = nullptr;
    std::function<void()> m_openRuleAction;
    QWidget* m_run = nullptr;
    QWidget* m_cancel = nullptr;
    QPointer<AppToastProgressBar> m_progress;
};

} // namespace mivo
