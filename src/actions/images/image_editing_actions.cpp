#include "actions/images/image_editing_actions.h"

#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/images/rule_image_action_error.h"
#include "engine/images/rule_image_output.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_region_configuration.h"
#include "platform/clock.h"

#include <QFileInfo>
#include <QtConcurrent>
#include <cmath>
#include <functional>
#include <limits>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = RuleImageActionError::Case;

const QString kSourceParameter = QStringLiteral("sourceImage");

RuleComponentValue parameter(const RuleActionContext& context, const QString& id) {
    const RuleComponentValue* value = context.configuration.value(id);
    return value != nullptr ? *value : RuleComponentValue();
}

using Transformed = std::variant<QImage, RuleImageActionError>;

// A plain function: the work is moved into the pool here, not from a coroutine's parameters.
QFuture<Transformed> startTransform(std::function<QImage()> work) {
    return QtConcurrent::run([work = std::move(work)]() -> Transformed {
        try {
            return work();
        } catch (const RuleImageActionError& error) {
            return error;
        }
    });
}

/// Runs image work off the main thread; its RuleImageActionError is thrown here.
QCoro::Task<QImage> transformed(QFuture<Transformed> running) {
    const Transformed result = co_await running;
    if (const auto* error = std::get_if<RuleImageActionError>(&result)) {
        throw *error;
    }
    co_return std::get<QImage>(result);
}

RuleActionExecutionResult written(const QString& outputKey, const QString& reason, const QString& path,
                                  RuleLoggerDetails details) {
    return RuleActionExecutionResult{{{outputKey, RuleComponentValue::string(path)}},
                                     std::move(details),
                                     RuleActionOutcome::succeeded({reason, {}})};
}

QString positionModeName(RuleRegionPositionMode mode) {
    return mode == RuleRegionPositionMode::coordinates ? QStringLiteral("coordinates")
                                                       : QStringLiteral("center");
}

QString sizeModeName(RuleRegionSizeMode mode) {
    return mode == RuleRegionSizeMode::percentage ? QStringLiteral("percentage") : QStringLiteral("fixed");
}

std::optional<qint64> wholeInRange(double value) {
    if (!std::isfinite(value) || value < double(std::numeric_limits<int>::min()) ||
        value > double(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

} // namespace

ConvertImageActionHandler::ConvertImageActionHandler(RuleImageCacheLocation cache)
    : m_cache(std::move(cache)) {}

RuleComponentKey ConvertImageActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageConvert);
}

QCoro::Task<RuleActionExecutionResult> ConvertImageActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleImageConversionFormatSelection selection =
        imageConversionFormat(parameter(context, QStringLiteral("conversion")));
    if (!selection.isValid) {
        throw RuleImageActionError(Case::invalidConfiguration);
    }
    struct Output {
        QString type;
        QString extension;
        QString name;
        QVariantMap properties;
    };
    const QVariantMap lossy{{QStringLiteral("quality"), 85}};
    Output output;
    switch (selection.format) {
    case RuleImageConversionFormat::png:
        output = {QStringLiteral("public.png"), QStringLiteral("png"), QStringLiteral("png"), {}};
        break;
    case RuleImageConversionFormat::jpeg:
        output = {QStringLiteral("public.jpeg"), QStringLiteral("jpg"), QStringLiteral("jpeg"), lossy};
        break;
    case RuleImageConversionFormat::heic:
        output = {QStringLiteral("public.heic"), QStringLiteral("heic"), QStringLiteral("heic"), lossy};
        break;
    case RuleImageConversionFormat::tiff:
        output = {QStringLiteral("public.tiff"), QStringLiteral("tiff"), QStringLiteral("tiff"), {}};
        break;
    }
    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveImageSource(std::move(context), kSourceParameter, componentKey());
    const RuleResolvedImage source = co_await std::move(resolving);
    cancellation.throwIfCancelled();
    auto writing = writeImageToCache(source.image, output.type, output.extension,
                                     QStringLiteral("Converted-Image"), output.properties, m_cache.folder,
                                     m_cache.temporaryRecords, m_cache.clock->now(), cancellation);
    const QString path = co_await std::move(writing);
    co_return written(QStringLiteral("action.convert-image.file-path"), QStringLiteral("image_converted"),
                      path,
                      {{QStringLiteral("operation"), V::string(QStringLiteral("convert_image"))},
                       {QStringLiteral("source"), source.sourceDetails},
                       {QStringLiteral("width"), V::integer(source.image.width())},
                       {QStringLiteral("height"), V::integer(source.image.height())},
                       {QStringLiteral("outputFormat"), V::string(output.name)},
                       {QStringLiteral("verification"), V::string(QStringLiteral("output_produced"))}});
}

CropImageActionHandler::CropImageActionHandler(RuleImageCacheLocation cache)
    : m_cache(std::move(cache)) {}

RuleComponentKey CropImageActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageCrop);
}

QCoro::Task<RuleActionExecutionResult> CropImageActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const auto position = RuleRegionPositionConfiguration::fromComponentValue(
        parameter(context, QStringLiteral("cropPosition")));
    const auto size =
        RuleRegionSizeConfiguration::fromComponentValue(parameter(context, QStringLiteral("cropSize")));
    if (!position.isValid() || !size.isValid()) {
        throw RuleImageActionError(Case::invalidConfiguration);
    }
    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveImageSource(std::move(context), kSourceParameter, componentKey());
    const RuleResolvedImage source = co_await std::move(resolving);
    cancellation.throwIfCancelled();
    const qint64 sourceWidth = source.image.width();
    const qint64 sourceHeight = source.image.height();
    const std::optional<QRectF> frame =
        regionFrame(position, size, double(sourceWidth), double(sourceHeight));
    if (!frame) {
        throw RuleImageActionError(Case::invalidConfiguration);
    }
    const auto x = wholeInRange(frame->x());
    const auto y = wholeInRange(frame->y());
    const auto width = wholeInRange(frame->width());
    const auto height = wholeInRange(frame->height());
    if (!x || !y || !width || !height) {
        throw RuleImageActionError(Case::invalidConfiguration);
    }
    if (*x < 0 || *y < 0 || *width > sourceWidth || *height > sourceHeight || *x > sourceWidth - *width ||
        *y > sourceHeight - *height) {
        throw RuleImageActionError::cropOutsideSource(*x, *y, *width, *height, sourceWidth, sourceHeight);
    }
    QImage cropped = source.image;
    if (*x != 0 || *y != 0 || *width != sourceWidth || *height != sourceHeight) {
        const QRect rect{static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width),
                         static_cast<int>(*height)};
        auto cutting = transformed(startTransform([image = source.image, rect] {
            QImage part = image.copy(rect);
            if (part.isNull()) {
                throw RuleImageActionError(Case::renderFailed);
            }
            return part;
        }));
        cropped = co_await std::move(cutting);
    }
    cancellation.throwIfCancelled();
    const auto [type, extension] = imageOutputType(source.typeIdentifier);
    auto writing =
        writeImageToCache(cropped, type, extension, QStringLiteral("Cropped-Image"), {}, m_cache.folder,
                          m_cache.temporaryRecords, m_cache.clock->now(), cancellation);
    const QString path = co_await std::move(writing);
    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("crop_image"))},
        {QStringLiteral("source"), source.sourceDetails},
        {QStringLiteral("inputWidth"), V::integer(sourceWidth)},
        {QStringLiteral("inputHeight"), V::integer(sourceHeight)},
        {QStringLiteral("positionMode"), V::string(positionModeName(position.mode))},
        {QStringLiteral("sizeMode"), V::string(sizeModeName(size.mode))},
        {QStringLiteral("cropX"), V::integer(*x)},
        {QStringLiteral("cropY"), V::integer(*y)},
        {QStringLiteral("outputWidth"), V::integer(cropped.width())},
        {QStringLiteral("outputHeight"), V::integer(cropped.height())},
        {QStringLiteral("outputFormat"), V::string(extension)},
        {QStringLiteral("verification"), V::string(QStringLiteral("output_produced"))},
    };
    const std::pair<const char*, std::optional<double>> configured[] = {{"configuredX", position.x},
                                                                        {"configuredY", position.y},
                                                                        {"configuredWidth", size.width},
                                                                        {"configuredHeight", size.height}};
    for (const auto& [key, value] : configured) {
        if (value) {
            details.emplace(QString::fromLatin1(key), V::number(*value));
        }
    }
    co_return written(QStringLiteral("action.crop-image.file-path"), QStringLiteral("image_cropped"), path,
                      std::move(details));
}

ResizeImageActionHandler::ResizeImageActionHandler(RuleImageCacheLocation cache)
    : m_cache(std::move(cache)) {}

RuleComponentKey ResizeImageActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::imageResize);
}

QCoro::Task<RuleActionExecutionResult> ResizeImageActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue resize = parameter(context, QStringLiteral("resize"));
    const RuleComponentValue::Dictionary settings =
        resize.asDictionary() != nullptr ? *resize.asDictionary() : RuleComponentValue::Dictionary{};
    const auto entry = [&](const char* key, qint64 fallback) {
        const auto found = settings.find(QString::fromLatin1(key));
        return found != settings.end() ? found->second : RuleComponentValue::integer(fallback);
    };
    RuleImageResizeMode mode = RuleImageResizeMode::fitWithin;
    bool knownMode = true;
    if (const auto found = settings.find(QStringLiteral("resizeMode"));
        found != settings.end() && found->second.asString()) {
        const QString& text = *found->second.asString();
        knownMode = text == u"fit-within" || text == u"percentage";
        if (text == u"percentage") {
            mode = RuleImageResizeMode::percentage;
        }
    }
    auto widthResolving = resolveNumericValue(entry("maximumWidth", 1920), context);
    const qint64 maximumWidth = co_await std::move(widthResolving);
    auto heightResolving = resolveNumericValue(entry("maximumHeight", 1080), context);
    const qint64 maximumHeight = co_await std::move(heightResolving);
    auto scaleResolving = resolveNumericValue(entry("scale", 50), context);
    const qint64 scale = co_await std::move(scaleResolving);
    const bool valid = knownMode && (mode == RuleImageResizeMode::percentage
                                         ? scale >= 1 && scale <= 1000
                                         : maximumWidth >= 1 && maximumWidth <= kImageMaximumSide &&
                                               maximumHeight >= 1 && maximumHeight <= kImageMaximumSide);
    if (!valid) {
        throw RuleImageActionError(Case::invalidConfiguration);
    }
    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveImageSource(std::move(context), kSourceParameter, componentKey());
    const RuleResolvedImage source = co_await std::move(resolving);
    cancellation.throwIfCancelled();
    auto scaling =
        transformed(startTransform([image = source.image, mode, maximumWidth, maximumHeight, scale] {
            return resizeImageBitmap(image, mode, maximumWidth, maximumHeight, scale);
        }));
    const QImage resized = co_await std::move(scaling);
    cancellation.throwIfCancelled();
    const auto [type, extension] = imageOutputType(source.typeIdentifier);
    auto writing =
        writeImageToCache(resized, type, extension, QStringLiteral("Resized-Image"), {}, m_cache.folder,
                          m_cache.temporaryRecords, m_cache.clock->now(), cancellation);
    const QString path = co_await std::move(writing);
    co_return written(QStringLiteral("action.resize-image.file-path"), QStringLiteral("image_resized"), path,
                      {{QStringLiteral("operation"), V::string(QStringLiteral("resize_image"))},
                       {QStringLiteral("source"), source.sourceDetails},
                       {QStringLiteral("resizeMode"),
                        V::string(mode == RuleImageResizeMode::percentage ? QStringLiteral("percentage")
                                                                          : QStringLiteral("fit-within"))},
                       {QStringLiteral("inputWidth"), V::integer(source.image.width())},
                       {QStringLiteral("inputHeight"), V::integer(source.image.height())},
                       {QStringLiteral("outputWidth"), V::integer(resized.width())},
                       {QStringLiteral("outputHeight"), V::integer(resized.height())},
                       {QStringLiteral("outputFormat"), V::string(extension)},
                       {QStringLiteral("verification"), V::string(QStringLiteral("output_produced"))}});
}

} // namespace mivo
