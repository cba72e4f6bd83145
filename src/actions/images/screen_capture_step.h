#pragma once

#include "actions/images/rule_screen_region_capture_controller.h"
#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"
#include "platform/screen_capture.h"

#include <QImage>
#include <QRectF>

namespace mivo {

class Screens;
class WindowSystem;

/// What the capture step reads the desktop through; all must outlive the handlers.
struct RuleScreenCaptureServices {
    ScreenCapture& capture;
    Screens& screens;
    WindowSystem& windows;
    RuleScreenRegionCaptureController& regions;
};

/// Why a screen, area or window could not be captured.
class CaptureScreenOrWindowActionError final : public RuleCodedError {
public:
    enum class Case {
        screenUnavailable,
        coordinatesOutsideScreen,
        windowUnavailable,
        fileWriteFailed,
        captureFailed,
        invalidCoordinates,
        windowVariableUnavailable,
    };

    /// `api` names the call that found screens and windows.
    static CaptureScreenOrWindowActionError screenUnavailable(const std::optional<QString>& identifier,
                                                              const QString& api);
    static CaptureScreenOrWindowActionError
    coordinatesOutsideScreen(const QRectF& requested, const QRectF& available, const QString& api);
    static CaptureScreenOrWindowActionError windowUnavailable(quint32 window, const QString& api);
    /// `folder`: the image cache folder.
    static CaptureScreenOrWindowActionError fileWriteFailed(const QString& folder);
    /// `api` names the capture service.
    static CaptureScreenOrWindowActionError captureFailed(const QString& domain, qint64 code,
                                                          const QString& message, const QString& api);
    static CaptureScreenOrWindowActionError invalidCoordinates(const QString& api);
    static CaptureScreenOrWindowActionError windowVariableUnavailable();

    Case kind() const noexcept { return m_kind; }

private:
    CaptureScreenOrWindowActionError(Case kind, QString message, RuleLoggerDetails extra);
    Case m_kind;
};

/// One captured image and the text that names what it shows ("screen:HDMI-1:full").
struct RuleCaptureResult {
    QImage image;
    QString signature;
};

/// Captures what parameter `parameterID` names: a region the user drags now, the window of a
/// window variable, or a screen in full or in part. `componentKey` chooses the purpose of a
/// dragged region and goes into the missing-parameter error. Throws
/// CaptureScreenOrWindowActionError, RuleActionExecutionError, or the region selection's
/// CancellationError; a cancellation seen after the selection is `captureFailed`.
QCoro::Task<RuleCaptureResult> captureConfiguredTarget(RuleActionContext context,
                                                       RuleComponentKey componentKey, QString parameterID,
                                                       RuleScreenCaptureServices services);

} // namespace mivo
