#pragma once

#include "platform/screen_capture.h"

#include <QList>
#include <optional>

namespace mivo {

/// A desktop whose pixels tests paint (`setDesktop`); captures copy from it. Tests can make
/// the next captures fail.
class SimulatedScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<QImage> capture(QRect area) override;
    ScreenCaptureCallNames callNames() const override;

    /// The desktop's pixels, its top-left corner at the desktop's origin.
    void setDesktop(QImage desktop) { m_desktop = std::move(desktop); }
    /// While set, every capture throws it.
    void setFailure(std::optional<ScreenCaptureError> failure) { m_failure = std::move(failure); }
    /// The areas asked for, in order.
    const QList<QRect>& requestedAreas() const { return m_requested; }

private:
    QImage m_desktop;
    std::optional<ScreenCaptureError> m_failure;
    QList<QRect> m_requested;
};

} // namespace mivo
