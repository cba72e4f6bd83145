#include "platform/sim/simulated_screen_capture.h"

namespace mivo {

QCoro::Task<QImage> SimulatedScreenCapture::capture(QRect area) {
    m_requested.append(area);
    if (m_failure) {
        throw *m_failure;
    }
    co_return m_desktop.copy(area).convertToFormat(QImage::Format_RGB32);
}

ScreenCaptureCallNames SimulatedScreenCapture::callNames() const {
    return {QStringLiteral("SCScreenshotManager.captureImage"), QStringLiteral("SCShareableContent"),
            QStringLiteral("ScreenCaptureKit")};
}

} // namespace mivo
