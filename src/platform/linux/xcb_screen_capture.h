#pragma once

#include "platform/screen_capture.h"

namespace mivo {

/// Reads the root window's pixels with GetImage, on an X connection of its own in a pool
/// thread per capture, so a busy server stalls nothing but that thread.
class XcbScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<QImage> capture(QRect area) override;
    ScreenCaptureCallNames callNames() const override;
};

} // namespace mivo
