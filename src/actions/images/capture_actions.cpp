#include "actions/images/capture_actions.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/catalog/action_keys.h"
#include "platform/clock.h"
#include "platform/input_injector.h"
#include "platform/screens.h"
#include "platform/text_recognizer.h"

#include <QColor>
#include <QFileInfo>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kCaptureKey = ActionKeys::imageCaptureScreenOrWindow;

/// Recognises `image`, given up when `token` fires; the engine's failure becomes the action's
/// error.
QCoro::Task<QString> recognizeText(TextRecognizer& recognizer, QImage image, CancellationToken token) {
    std::optional<TextRecognitionFailure> failure;
    QStringList lines;
    try {
        auto recognizing = recognizer.recognize(std::move(image), std::move(token));
        lines = co_await std::move(recognizing);
    } catch (const TextRecognitionFailure& error) {
        failure = error;
    }
    if (failure) {
        throw RuleTextRecognitionError(*failure, recognizer.callName());
    }
    co_return lines.join(u'\n');
}

RuleActionExecutionResult recognitionResult(const QString& outputKey, const QString& operation, V source,
                                            const QString& api, const QImage& image, const QString& text) {
    const qint64 lineCount = text.isEmpty() ? 0 : text.count(u'\n') + 1;
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(operation)},
        {QStringLiteral("source"), std::move(source)},
        {QStringLiteral("api"), V::string(api)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("recognized_observations"))},
        {QStringLiteral("width"), V::integer(image.width())},
        {QStringLiteral("height"), V::integer(image.height())},
        {QStringLiteral("recognizedLineCount"), V::integer(lineCount)},
        {QStringLiteral("recognizedUTF8ByteLength"), V::integer(text.toUtf8().size())},
        {QStringLiteral("verification"), V::string(QStringLiteral("ocr_completed"))},
    };
    return RuleActionExecutionResult{{{outputKey, RuleComponentValue::string(text)}},
                                     std::move(details),
                                     RuleActionOutcome::succeeded({QStringLiteral("ocr_completed"), {}})};
}

QString colorCodeOf(GetColorAtCursorActionError::Case kind) {
    switch (kind) {
    case GetColorAtCursorActionError::Case::captureFailed:
        return QStringLiteral("cursor_capture_failed");
    case GetColorAtCursorActionError::Case::cursorLocationUnavailable:
        return QStringLiteral("cursor_location_unavailable");
    case GetColorAtCursorActionError::Case::displayUnavailable:
        return QStringLiteral("cursor_display_unavailable");
    case GetColorAtCursorActionError::Case::pixelUnavailable:
        break;
    }
    return QStringLiteral("cursor_pixel_unavailable");
}

QString colorMessageOf(GetColorAtCursorActionError::Case kind) {
    switch (kind) {
    case GetColorAtCursorActionError::Case::cursorLocationUnavailable:
        return QStringLiteral("The current mouse position could not be read.");
    case GetColorAtCursorActionError::Case::displayUnavailable:
        return QStringLiteral("The display under the mouse cursor is unavailable.");
    case GetColorAtCursorActionError::Case::captureFailed:
    case GetColorAtCursorActionError::Case::pixelUnavailable:
        break;
    }
    return QStringLiteral("The color at the mouse cursor could not be read.");
}

} // namespace

CaptureScreenOrWindowActionHandler::CaptureScreenOrWindowActionHandler(RuleScreenCaptureServices services,
                                                                       RuleImageCacheLocation cache)
    : m_services(services)
    , m_cache(std::move(cache)) {}

RuleComponentKey CaptureScreenOrWindowActionHandler::componentKey() const {
    return RuleComponentKey(kCaptureKey);
}

QCoro::Task<RuleActionExecutionResult>
CaptureScreenOrWindowActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const CancellationToken cancellation = context.cancellation;
    auto capturing = captureConfiguredTarget(std::move(context), RuleComponentKey(kCaptureKey),
                                             QStringLiteral("captureTarget"), m_services);
    const RuleCaptureResult captured = co_await std::move(capturing);
    QString path;
    bool failed = false;
    try {
        auto writing = writeImageToCache(captured.image, QStringLiteral("public.png"), QStringLiteral("png"),
                                         QStringLiteral("Screenshot"), {}, m_cache.folder,
                                         m_cache.temporaryRecords, m_cache.clock->now(), cancellation);
        path = co_await std::move(writing);
    } catch (const RuleImageActionError&) {
        failed = true;
    }
    if (failed) {
        throw CaptureScreenOrWindowActionError::fileWriteFailed(m_cache.folder);
    }
    RuleLoggerDetails details{
        {QStringLiteral("target"), V::string(captured.signature)},
        {QStringLiteral("request"), V::string(QStringLiteral("capture_png"))},
        {QStringLiteral("api"), V::string(m_services.capture.callNames().capture)},
        {QStringLiteral("return"), V::string(QStringLiteral("image_received"))},
        {QStringLiteral("verification"), V::string(QStringLiteral("file_written"))},
        {QStringLiteral("fileName"), V::string(QFileInfo(path).fileName())},
        {QStringLiteral("pixelWidth"), V::integer(captured.image.width())},
        {QStringLiteral("pixelHeight"), V::integer(captured.image.height())},
    };
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.capture-screen-or-window.file-path"), RuleComponentValue::string(path)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("screenshot_captured"), {}})};
}

RuleTextRecognitionError::RuleTextRecognitionError(const TextRecognitionFailure& failure, const QString& api)
    : RuleCodedError(QStringLiteral("ocr_failed"),
                     QStringLiteral("OCR could not process the selected image."),
                     ruleLoggerDetailsToJson({
                         {QStringLiteral("operation"), V::string(QStringLiteral("ocr"))},
                         {QStringLiteral("api"), V::string(api)},
                         {QStringLiteral("apiCalled"), V::boolean(true)},
                         {QStringLiteral("verification"), V::string(QStringLiteral("ocr_not_completed"))},
                         {QStringLiteral("errorCode"), V::string(QStringLiteral("ocr_failed"))},
                         {QStringLiteral("errorDomain"), V::string(failure.domain())},
                         {QStringLiteral("errorNumber"), V::integer(failure.code())},
                         {QStringLiteral("errorMessage"), V::string(failure.message())},
                     })) {}

OCRImageActionHandler::OCRImageActionHandler(TextRecognizer& recognizer)
    : m_recognizer(recognizer) {}

RuleComponentKey OCRImageActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageRecognizeTextInImage);
}

QCoro::Task<RuleActionExecutionResult> OCRImageActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveImageSource(std::move(context), QStringLiteral("sourceImage"), componentKey());
    const RuleResolvedImage resolved = co_await std::move(resolving);
    cancellation.throwIfCancelled();
    const QString text = co_await recognizeText(m_recognizer, resolved.image, cancellation);
    cancellation.throwIfCancelled();
    co_return recognitionResult(QStringLiteral("action.ocr-image.text"), QStringLiteral("ocr_image"),
                                resolved.sourceDetails, m_recognizer.callName(), resolved.image, text);
}

OCRScreenActionHandler::OCRScreenActionHandler(RuleScreenCaptureServices services, TextRecognizer& recognizer)
    : m_services(services)
    , m_recognizer(recognizer) {}

RuleComponentKey OCRScreenActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageRecognizeTextOnScreen);
}

QCoro::Task<RuleActionExecutionResult> OCRScreenActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const CancellationToken cancellation = context.cancellation;
    auto capturing = captureConfiguredTarget(std::move(context), componentKey(),
                                             QStringLiteral("captureTarget"), m_services);
    const RuleCaptureResult captured = co_await std::move(capturing);
    cancellation.throwIfCancelled();
    const QString text = co_await recognizeText(m_recognizer, captured.image, cancellation);
    cancellation.throwIfCancelled();
    co_return recognitionResult(QStringLiteral("action.ocr-screen.text"), QStringLiteral("ocr_screen"),
                                V::string(captured.signature), m_recognizer.callName(), captured.image, text);
}

GetColorAtCursorActionError::GetColorAtCursorActionError(Case kind, QString message, const QString& api,
                                                         RuleLoggerDetails extra)
    : RuleCodedError(colorCodeOf(kind), message,
                     [&] {
                         extra.insert_or_assign(QStringLiteral("operation"),
                                                V::string(QStringLiteral("getColorAtCursor")));
                         extra.insert_or_assign(QStringLiteral("api"), V::string(api));
                         extra.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(false));
                         extra.insert_or_assign(QStringLiteral("apiReturned"),
                                                V::string(QStringLiteral("unavailable")));
                         extra.insert_or_assign(QStringLiteral("verification"),
                                                V::string(QStringLiteral("no_text_value")));
                         extra.insert_or_assign(QStringLiteral("errorCode"), V::string(colorCodeOf(kind)));
                         extra.insert_or_assign(QStringLiteral("errorMessage"), V::string(message));
                         return ruleLoggerDetailsToJson(extra);
                     }())
    , m_kind(kind) {}

GetColorAtCursorActionError::GetColorAtCursorActionError(Case kind, const QString& api)
    : GetColorAtCursorActionError(kind, colorMessageOf(kind), api, {}) {}

GetColorAtCursorActionError GetColorAtCursorActionError::captureFailed(const QString& domain, qint64 code,
                                                                       const QString& description,
                                                                       const QString& api) {
    return GetColorAtCursorActionError(Case::captureFailed,
                                       QStringLiteral("ScreenCaptureKit failed: ") + description, api,
                                       {{QStringLiteral("underlyingErrorDomain"), V::string(domain)},
                                        {QStringLiteral("underlyingErrorCode"), V::integer(code)}});
}

QString formatCursorColor(double red, double green, double blue, bool hex) {
    const auto byte = [](double component) {
        return static_cast<qint64>(std::round(component * 255.0));
    };
    const qint64 r = byte(red);
    const qint64 g = byte(green);
    const qint64 b = byte(blue);
    if (hex) {
        const auto digits = [](qint64 value) {
            return QString::number(value, 16).toUpper().rightJustified(2, u'0');
        };
        return u'#' + digits(r) + digits(g) + digits(b);
    }
    return QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b);
}

GetColorAtCursorActionHandler::GetColorAtCursorActionHandler(InputInjector& input, Screens& screens,
                                                             ScreenCapture& capture)
    : m_input(input)
    , m_screens(screens)
    , m_capture(capture) {}

RuleComponentKey GetColorAtCursorActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageGetColorUnderPointer);
}

QCoro::Task<RuleActionExecutionResult>
GetColorAtCursorActionHandler::execute(RuleActionContext context) const {
    using Error = GetColorAtCursorActionError;
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* format = context.configuration.value(QStringLiteral("format"));
    const QString* formatText = format != nullptr ? format->asString() : nullptr;
    if (formatText == nullptr || (*formatText != u"hex" && *formatText != u"rgb")) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("format"));
    }
    const bool hex = *formatText == u"hex";
    const QString api = m_capture.callNames().capture;

    const std::optional<QPointF> location = co_await m_input.pointerLocation();
    if (!location) {
        throw Error(Error::Case::cursorLocationUnavailable, api);
    }
    const QList<ScreenInfo> screens = m_screens.screens().value_or(QList<ScreenInfo>());
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& info) {
        return QRectF(info.geometry).contains(*location);
    });
    if (screen == screens.end()) {
        throw Error(Error::Case::displayUnavailable, api);
    }
    const QRect pixel(static_cast<int>(std::floor(location->x())),
                      static_cast<int>(std::floor(location->y())), 1, 1);
    std::optional<ScreenCaptureError> failure;
    QImage image;
    try {
        auto capturing = m_capture.capture(pixel & screen->geometry);
        image = co_await std::move(capturing);
    } catch (const ScreenCaptureError& error) {
        failure = error;
    }
    if (failure) {
        throw Error::captureFailed(failure->domain(), failure->code(), failure->message(), api);
    }
    if (image.isNull()) {
        throw Error(Error::Case::pixelUnavailable, api);
    }
    const QColor color = image.pixelColor(0, 0).toRgb();
    context.cancellation.throwIfCancelled();
    const QString text = formatCursorColor(color.redF(), color.greenF(), color.blueF(), hex);
    const QString locationText = QStringLiteral("%1,%2")
                                     .arg(static_cast<qint64>(location->x()))
                                     .arg(static_cast<qint64>(location->y()));
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("getColorAtCursor"))},
        {QStringLiteral("request"), V::object({{QStringLiteral("format"), V::string(*formatText)},
                                               {QStringLiteral("location"), V::string(locationText)}})},
        {QStringLiteral("api"), V::string(api)},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("pixel_received"))},
        {QStringLiteral("verification"), V::string(QStringLiteral("text_value_created"))},
    };
    co_return RuleActionExecutionResult{
        {{QStringLiteral("action.get-color-at-cursor.value"), RuleComponentValue::string(text)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("cursor_color_read"), {}})};
}

} // namespace mivo
