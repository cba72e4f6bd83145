#pragma once

#include "actions/images/image_cache_writing.h"
#include "actions/images/screen_capture_step.h"
#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

namespace mivo {

class InputInjector;
class Screens;
class TextRecognizer;
class TextRecognitionFailure;

/// ActionKeys::imageCaptureScreenOrWindow: captures a screen, an area, a window or a region
/// dragged at run time and stores it as a PNG in the image cache.
class CaptureScreenOrWindowActionHandler final : public RuleActionHandler {
public:
    CaptureScreenOrWindowActionHandler(RuleScreenCaptureServices services, RuleImageCacheLocation cache);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleScreenCaptureServices m_services;
    RuleImageCacheLocation m_cache;
};

/// Why text could not be recognised: the engine failed.
class RuleTextRecognitionError final : public RuleCodedError {
public:
    /// `api` names the recognition call.
    RuleTextRecognitionError(const TextRecognitionFailure& failure, const QString& api);
};

/// ActionKeys::imageRecognizeTextInImage: the text of an image source.
class OCRImageActionHandler final : public RuleActionHandler {
public:
    explicit OCRImageActionHandler(TextRecognizer& recognizer);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    TextRecognizer& m_recognizer;
};

/// ActionKeys::imageRecognizeTextOnScreen: the text of a captured screen, area or window.
class OCRScreenActionHandler final : public RuleActionHandler {
public:
    OCRScreenActionHandler(RuleScreenCaptureServices services, TextRecognizer& recognizer);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    RuleScreenCaptureServices m_services;
    TextRecognizer& m_recognizer;
};

/// Why the colour under the pointer could not be read.
class GetColorAtCursorActionError final : public RuleCodedError {
public:
    enum class Case { captureFailed, cursorLocationUnavailable, displayUnavailable, pixelUnavailable };

    /// Any case but `captureFailed`. `api` names the capture call.
    GetColorAtCursorActionError(Case kind, const QString& api);
    static GetColorAtCursorActionError captureFailed(const QString& domain, qint64 code,
                                                     const QString& description, const QString& api);

    Case kind() const noexcept { return m_kind; }

private:
    GetColorAtCursorActionError(Case kind, QString message, const QString& api, RuleLoggerDetails extra);
    Case m_kind;
};

/// The colour as "#RRGGBB" (`hex`) or "rgb(r, g, b)"; each component of 0 to 1 times 255,
/// rounded half away from zero, not clamped.
QString formatCursorColor(double red, double green, double blue, bool hex);

/// ActionKeys::imageGetColorUnderPointer: the colour of the screen's pixel at the pointer.
class GetColorAtCursorActionHandler final : public RuleActionHandler {
public:
    GetColorAtCursorActionHandler(InputInjector& input, Screens& screens, ScreenCapture& capture);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    InputInjector& m_input;
    Screens& m_screens;
    ScreenCapture& m_capture;
};

} // namespace mivo
