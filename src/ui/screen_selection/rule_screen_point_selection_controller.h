#pragma once

#include "platform/cancellation_token.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// A position the user clicked on a screen.
struct RuleScreenPointSelection {
    /// The screen's id.
    QString screenIdentifier;
    /// Whole points from the screen's top-left corner, inside the screen.
    double x = 0;
    double y = 0;

    friend bool operator==(const RuleScreenPointSelection&, const RuleScreenPointSelection&) = default;
};

/// Lets the user click one position on any screen. Main thread.
class RuleScreenPointSelectionController {
public:
    virtual ~RuleScreenPointSelectionController() = default;

    /// Throws CancellationError when the user cancels, another selection starts or
    /// `cancellation` fires.
    virtual QCoro::Task<RuleScreenPointSelection> selectPoint(CancellationToken cancellation) = 0;
};

/// Answers with the position tests scripted, or cancels; counts the requests.
class SimulatedScreenPointSelectionController final : public RuleScreenPointSelectionController {
public:
    QCoro::Task<RuleScreenPointSelection> selectPoint(CancellationToken cancellation) override;

    /// None: the user cancels.
    void setSelection(std::optional<RuleScreenPointSelection> selection) {
        m_selection = std::move(selection);
    }
    int requests() const { return m_requests; }

private:
    std::optional<RuleScreenPointSelection> m_selection;
    int m_requests = 0;
};

} // namespace mivo
