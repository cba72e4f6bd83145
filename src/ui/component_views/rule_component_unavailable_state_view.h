#pragma once

#include "model/definitions/rule_component_support_state.h"
#include "widgets/controls/emphasized_text.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace mivo {

class AutomationLinkButton;

/// The headline of an unavailable component: the status with its "**" runs emphasised, then,
/// when there is a title, ": " and the title in typographic quotes, emphasised.
std::vector<EmphasisRun> unavailableHeadlineRuns(const RuleComponentUnavailablePresentation& presentation);

/// Tells the user that a component cannot be edited: a headline of at most two lines (what is
/// wrong, and which component) and what to do about it, "Change or remove it." or an "Update
/// Mivo" link followed by ", or change/remove it.". The link calls `openHomePage`.
class RuleComponentUnavailableStateView final : public QWidget {
    Q_OBJECT
public:
    RuleComponentUnavailableStateView(RuleComponentUnavailablePresentation presentation,
                                      std::function<void()> openHomePage, QWidget* parent = nullptr);

    const RuleComponentUnavailablePresentation& presentation() const { return m_presentation; }
    QLabel* headline() const { return m_headline; }
    QLabel* actionText() const { return m_actionText; }
    /// The "Update Mivo" link, or nullptr for `replaceOrRemove`.
    AutomationLinkButton* updateLink() const { return m_link; }

protected:
    bool event(QEvent* event) override;

private:
    void applyPalette();

    RuleComponentUnavailablePresentation m_presentation;
    QLabel* m_headline;
    QLabel* m_actionText;
    AutomationLinkButton* m_link = nullptr;
};

} // namespace mivo
