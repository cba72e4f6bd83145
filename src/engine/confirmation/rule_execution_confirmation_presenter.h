#pragma once

#include "platform/clock.h"

#include <QString>
#include <QUuid>
#include <functional>

namespace mivo {

/// One confirmation card: a run that waits for the user's answer.
struct RuleExecutionConfirmationCard {
    /// Also the card's identifier: one card per run.
    QUuid executionID{};
    /// The rule the card's "Open Rule" link opens in the editor.
    QUuid ruleID{};
    QString title{};
    QString message{};
    /// How long the card counts down before the run is cancelled.
    Clock::Duration countdown{};
    /// The "Run" and "Cancel" buttons. Either may be pressed more than once; only the first
    /// answer counts.
    std::function<void()> run{};
    std::function<void()> cancel{};
};

/// Shows the small floating cards of runs: the confirmation card of a rule that asks before
/// running, and the status card that announces a run's start or result. Cards are keyed by
/// the run's execution identifier. "Open Rule" on either card is the presenter's own: it opens
/// the rule in the editor and leaves the card up. Main thread only.
class RuleExecutionConfirmationPresenter {
public:
    virtual ~RuleExecutionConfirmationPresenter() = default;

    /// Whether there is a screen to show a card on.
    virtual bool hasAvailableScreen() const = 0;

    /// Shows the card; false (nothing shown) when a card for the run is already up or there
    /// is no screen. The card stays until dismissed.
    virtual bool showConfirmation(RuleExecutionConfirmationCard card) = 0;

    /// Shows a status card titled `title` with the rule's title as `message` and, under it,
    /// `reason` (why a run failed; none when empty), replacing a card already up under
    /// `cardID`; it closes itself after a few seconds. False only when there is no screen.
    virtual bool showStatus(const QUuid& cardID, const QUuid& ruleID, const QString& title,
                            const QString& message, const QString& reason) = 0;

    /// Removes the card, if any; harmless when none is up.
    virtual void dismiss(const QUuid& cardID) = 0;
};

} // namespace mivo
