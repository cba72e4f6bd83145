#pragma once

#include "model/document/rule_component_key.h"
#include "platform/cancellation_token.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Why a region is captured: it only chooses the capture overlay's subtitle.
enum class RuleScreenRegionCapturePurpose { screenshot, ocr };

/// `ocr` for the text-recognition action, `screenshot` for every other component.
RuleScreenRegionCapturePurpose capturePurpose(const RuleComponentKey& key);

/// A region the user dragged over a frozen screen.
struct RuleScreenRegionSelection {
    /// The screen's id.
    QString screenIdentifier;
    /// Points on that screen.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    /// The frozen screen cut to the region; none when less than one pixel wide or high.
    std::optional<QImage> image;
};

/// The one overlay through which the user drags a region when a rule runs. Main thread.
class RuleScreenRegionCaptureController {
public:
    virtual ~RuleScreenRegionCaptureController() = default;

    /// Freezes every screen and lets the user drag a region. Throws CancellationError when the
    /// user cancels or `cancellation` fires.
    virtual QCoro::Task<RuleScreenRegionSelection> captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                                 CancellationToken cancellation) = 0;
};

/// Stands in until the overlay exists: answers every request with a selection of the primary
/// screen that holds no image.
class ImagelessScreenRegionCaptureController final : public RuleScreenRegionCaptureController {
public:
    QCoro::Task<RuleScreenRegionSelection> captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                         CancellationToken cancellation) override;
};

/// Answers with the selection tests scripted, or cancels; records the purposes asked for.
class SimulatedScreenRegionCaptureController final : public RuleScreenRegionCaptureController {
public:
    QCoro::Task<RuleScreenRegionSelection> captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                         CancellationToken cancellation) override;

    /// None: the user cancels.
    void setSelection(std::optional<RuleScreenRegionSelection> selection) {
        m_selection = std::move(selection);
    }
    const QList<RuleScreenRegionCapturePurpose>& purposes() const { return m_purposes; }

private:
    std::optional<RuleScreenRegionSelection> m_selection;
    QList<RuleScreenRegionCapturePurpose> m_purposes;
};

} // namespace mivo
