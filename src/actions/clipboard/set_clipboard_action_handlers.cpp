#include "actions/clipboard/set_clipboard_action_handlers.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/clipboard.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using TextError = SetClipboardActionError;
using ImageError = SetClipboardImageActionError;

constexpr std::size_t kLoggedFragments = 32;

QString textCodeOf(TextError::Case kind) {
    switch (kind) {
    case TextError::Case::invalidContent:
        return QStringLiteral("clipboard_invalid_content");
    case TextError::Case::sourceUnavailable:
        return QStringLiteral("clipboard_source_unavailable");
    case TextError::Case::permissionUnavailable:
        return QStringLiteral("clipboard_permission_unavailable");
    case TextError::Case::valueTypeMismatch:
        return QStringLiteral("clipboard_value_type_mismatch");
    case TextError::Case::unsupportedValueType:
        return QStringLiteral("clipboard_unsupported_value_type");
    case TextError::Case::requestFailed:
        return QStringLiteral("clipboard_request_failed");
    case TextError::Case::verificationUnavailable:
        return QStringLiteral("clipboard_verification_unavailable");
    case TextError::Case::verificationMismatch:
        break;
    }
    return QStringLiteral("clipboard_verification_mismatch");
}

QString textMessageOf(TextError::Case kind) {
    switch (kind) {
    case TextError::Case::invalidContent:
        return QStringLiteral("Clipboard content is not configured.");
    case TextError::Case::sourceUnavailable:
        return QStringLiteral("The selected clipboard Variable is unavailable.");
    case TextError::Case::requestFailed:
        return QStringLiteral("The clipboard did not accept the requested content.");
    case TextError::Case::verificationUnavailable:
        return QStringLiteral("The clipboard content could not be read back.");
    case TextError::Case::verificationMismatch:
        return QStringLiteral("The clipboard content did not match the requested content.");
    case TextError::Case::permissionUnavailable:
    case TextError::Case::valueTypeMismatch:
    case TextError::Case::unsupportedValueType:
        break;
    }
    return {};
}

QString sourceWord(RuleTextFragmentSource source) {
    return source == RuleTextFragmentSource::variable ? QStringLiteral("variable")
                                                      : QStringLiteral("custom-text");
}

V variableDescription(const RuleVariableReference& reference) { return V::fromJson(reference.toJson()); }

V target(bool resolved) {
    V::Object value{{QStringLiteral("scope"), V::string(QStringLiteral("systemClipboard"))},
                    {QStringLiteral("resolved"), V::boolean(resolved)}};
    if (resolved) {
        value.emplace(QStringLiteral("contentType"), V::string(QStringLiteral("text")));
    }
    return V::object(std::move(value));
}

V notPerformed() {
    return V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))},
                      {QStringLiteral("contentType"), V::string(QStringLiteral("text"))}});
}

RuleLoggerDetails makeSetClipboardLogDetails(const QString& mechanism, const SetClipboardRequest& request) {
    V::Array fragments;
    for (std::size_t index = 0; index < request.fragments.size() && index < kLoggedFragments; ++index) {
        const SetClipboardRequestFragment& fragment = request.fragments[index];
        V::Object entry{{QStringLiteral("index"), V::integer(qint64(index) + 1)},
                        {QStringLiteral("source"), V::string(sourceWord(fragment.source))},
                        {QStringLiteral("resolvedValueType"), V::string(fragment.resolvedValueType)}};
        if (fragment.variableReference) {
            entry.emplace(QStringLiteral("variable"), variableDescription(*fragment.variableReference));
        }
        fragments.push_back(V::object(std::move(entry)));
    }
    V::Object requestValue{{QStringLiteral("fragmentCount"), V::integer(qint64(request.fragments.size()))},
                           {QStringLiteral("contentLength"), V::integer(request.text.size())},
                           {QStringLiteral("fragments"), V::array(std::move(fragments))}};
    if (request.fragments.size() > kLoggedFragments) {
        requestValue.emplace(QStringLiteral("fragmentsTruncated"), V::boolean(true));
    }
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("setClipboard"))},
        {QStringLiteral("mechanism"), V::string(mechanism)},
        {QStringLiteral("request"), V::object(std::move(requestValue))},
        {QStringLiteral("target"), target(false)},
        {QStringLiteral("apiCalled"), V::boolean(false)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
        {QStringLiteral("verification"), notPerformed()},
    };
}

/// The details of a failure before the clipboard was touched.
RuleLoggerDetails
makeSetClipboardFailureDetails(const QString& mechanism, const std::vector<RuleTextFragment>& fragments,
                               std::optional<qsizetype> index = std::nullopt,
                               std::optional<QString> declaredValueType = std::nullopt,
                               const std::optional<RuleComponentValue>& resolvedValue = std::nullopt) {
    V::Array sources;
    for (std::size_t at = 0; at < fragments.size() && at < kLoggedFragments; ++at) {
        sources.push_back(V::string(sourceWord(fragments[at].source)));
    }
    V::Object request{{QStringLiteral("fragmentCount"), V::integer(qint64(fragments.size()))},
                      {QStringLiteral("sources"), V::array(std::move(sources))}};
    if (fragments.size() > kLoggedFragments) {
        request.emplace(QStringLiteral("fragmentsTruncated"), V::boolean(true));
    }
    if (index && *index >= 0 && std::size_t(*index) < fragments.size()) {
        const RuleTextFragment& fragment = fragments[std::size_t(*index)];
        request.emplace(QStringLiteral("fragmentIndex"), V::integer(*index + 1));
        request.emplace(QStringLiteral("source"), V::string(sourceWord(fragment.source)));
        if (fragment.variable) {
            request.emplace(QStringLiteral("variable"), variableDescription(*fragment.variable));
        }
    }
    if (declaredValueType) {
        request.emplace(QStringLiteral("declaredValueType"), V::string(*declaredValueType));
    }
    if (resolvedValue) {
        request.emplace(QStringLiteral("resolvedValueType"), V::string(resolvedValue->typeName()));
    }
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("setClipboard"))},
        {QStringLiteral("mechanism"), V::string(mechanism)},
        {QStringLiteral("request"), V::object(std::move(request))},
        {QStringLiteral("target"), target(false)},
        {QStringLiteral("apiCalled"), V::boolean(false)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
        {QStringLiteral("verification"), notPerformed()},
    };
}

TextError fromResolutionError(const RuleTextCompositionResolutionError& error, const QString& mechanism,
                              const std::vector<RuleTextFragment>& fragments) {
    using Case = RuleTextCompositionResolutionError::Case;
    switch (error.kind()) {
    case Case::sourceUnavailable:
        break;
    case Case::permissionUnavailable: {
        const QString declared = rawName(error.variable()->schema.valueType);
        RuleLoggerDetails details =
            makeSetClipboardFailureDetails(mechanism, fragments, error.index(), declared);
        details.insert_or_assign(
            QStringLiteral("permissions"),
            V::array({V::object(
                {{QStringLiteral("requirement"), V::string(rawValue(error.permission()->requirement))},
                 {QStringLiteral("status"), V::string(caseName(error.permission()->status))}})}));
        return TextError::permissionUnavailable(*error.permission(), std::move(details));
    }
    case Case::valueTypeMismatch: {
        const QString declared = rawName(error.variable()->schema.valueType);
        return TextError::valueTypeMismatch(
            declared, error.value()->typeName(),
            makeSetClipboardFailureDetails(mechanism, fragments, error.index(), declared, error.value()));
    }
    case Case::unsupportedValueType: {
        const QString name = error.value() ? error.value()->typeName()
                                           : error.declaredValueType().value_or(QStringLiteral("unknown"));
        return TextError::unsupportedValueType(
            name, makeSetClipboardFailureDetails(mechanism, fragments, error.index(),
                                                 error.declaredValueType(), error.value()));
    }
    }
    return TextError(TextError::Case::sourceUnavailable,
                     makeSetClipboardFailureDetails(mechanism, fragments, error.index()));
}

bool canonicallyEqual(const QString& left, const QString& right) {
    return left == right ||
           left.normalized(QString::NormalizationForm_C) == right.normalized(QString::NormalizationForm_C);
}

/// The verification status and flags of a read-back after a write (absent: nothing read).
struct ReadBack {
    QString status;
    bool available = false;
    bool matched = false;
};

ReadBack judgeReadBack(std::optional<bool> equal, bool written) {
    ReadBack result;
    result.available = equal.has_value();
    result.matched = equal.value_or(false);
    if (!written) {
        result.status = QStringLiteral("request_failed");
    } else if (!equal) {
        result.status = QStringLiteral("unavailable");
    } else {
        result.status = *equal ? QStringLiteral("confirmed") : QStringLiteral("mismatch");
    }
    return result;
}

/// How the handlers judge an observation: the failure's case, or none for success.
template <typename Case>
std::optional<Case> judged(const SetClipboardOperationObservation& observation, Case requestFailed,
                           Case verificationUnavailable, Case verificationMismatch) {
    if (!observation.alreadySatisfied && !(observation.apiCalled && observation.apiSucceeded)) {
        return requestFailed;
    }
    if (!observation.verificationAvailable) {
        return verificationUnavailable;
    }
    if (!observation.verificationMatched) {
        return verificationMismatch;
    }
    return std::nullopt;
}

} // namespace

TextError::SetClipboardActionError(Case kind, QString message, RuleLoggerDetails details)
    : RuleCodedError(textCodeOf(kind), std::move(message), ruleLoggerDetailsToJson(details))
    , m_kind(kind) {}

TextError::SetClipboardActionError(Case kind, RuleLoggerDetails details)
    : SetClipboardActionError(kind, textMessageOf(kind), std::move(details)) {}

TextError TextError::permissionUnavailable(RuleSystemPermissionState state, RuleLoggerDetails details) {
    return TextError(Case::permissionUnavailable, actionMessage(state.requirement), std::move(details));
}

TextError TextError::valueTypeMismatch(const QString& expected, const QString& received,
                                       RuleLoggerDetails details) {
    return TextError(
        Case::valueTypeMismatch,
        QStringLiteral("Clipboard content expected a %1 value but received %2.").arg(expected, received),
        std::move(details));
}

TextError TextError::unsupportedValueType(const QString& valueType, RuleLoggerDetails details) {
    return TextError(Case::unsupportedValueType,
                     QStringLiteral("Clipboard content does not support the %1 value type.").arg(valueType),
                     std::move(details));
}

namespace {

QString imageCodeOf(ImageError::Case kind) {
    switch (kind) {
    case ImageError::Case::requestFailed:
        return QStringLiteral("clipboard_image_request_failed");
    case ImageError::Case::verificationUnavailable:
        return QStringLiteral("clipboard_image_verification_unavailable");
    case ImageError::Case::verificationMismatch:
        return QStringLiteral("clipboard_image_verification_mismatch");
    case ImageError::Case::encodingFailed:
        break;
    }
    return QStringLiteral("clipboard_image_encoding_failed");
}

QString imageMessageOf(ImageError::Case kind) {
    switch (kind) {
    case ImageError::Case::requestFailed:
        return QStringLiteral("The clipboard did not accept the selected image.");
    case ImageError::Case::verificationUnavailable:
        return QStringLiteral("The clipboard image could not be read back.");
    case ImageError::Case::verificationMismatch:
        return QStringLiteral("The clipboard image did not match the selected image.");
    case ImageError::Case::encodingFailed:
        break;
    }
    return QStringLiteral("The selected image could not be prepared for the clipboard.");
}

} // namespace

ImageError::SetClipboardImageActionError(Case kind, RuleLoggerDetails details)
    : RuleCodedError(imageCodeOf(kind), imageMessageOf(kind),
                     kind == Case::encodingFailed
                         ? ruleLoggerDetailsToJson(
                               {{QStringLiteral("operation"), V::string(QStringLiteral("setClipboardImage"))},
                                {QStringLiteral("apiCalled"), V::boolean(false)},
                                {QStringLiteral("verification"), V::string(QStringLiteral("not_performed"))}})
                         : ruleLoggerDetailsToJson(details))
    , m_kind(kind) {}

SetClipboardActionHandler::SetClipboardActionHandler(Operation setClipboard, QString mechanism,
                                                     RuleUnsatisfiedPermission unsatisfiedPermission)
    : m_setClipboard(std::move(setClipboard))
    , m_mechanism(std::move(mechanism))
    , m_unsatisfiedPermission(std::move(unsatisfiedPermission)) {}

SetClipboardActionHandler::Operation SetClipboardActionHandler::writeClipboardText(Clipboard& clipboard) {
    return [&clipboard](SetClipboardRequest request) -> QCoro::Task<SetClipboardOperationObservation> {
        RuleLoggerDetails details = makeSetClipboardLogDetails(clipboard.callNames().write, request);
        const qint64 before = clipboard.changeCount();
        const auto verification = [](const QString& status, qint64 from, qint64 to) {
            return V::object({{QStringLiteral("status"), V::string(status)},
                              {QStringLiteral("contentType"), V::string(QStringLiteral("text"))},
                              {QStringLiteral("beforeChangeCount"), V::integer(from)},
                              {QStringLiteral("afterChangeCount"), V::integer(to)},
                              {QStringLiteral("changeCountAdvanced"), V::boolean(from != to)}});
        };
        const ClipboardText current = co_await clipboard.readText();
        if (current.state == ClipboardText::State::text && canonicallyEqual(current.text, request.text)) {
            details.insert_or_assign(QStringLiteral("target"), target(true));
            details.insert_or_assign(QStringLiteral("verification"),
                                     verification(QStringLiteral("already_set"), before, before));
            co_return SetClipboardOperationObservation{true, false, false, true, true, std::move(details)};
        }
        const qint64 cleared = co_await clipboard.clear();
        const bool written = co_await clipboard.writeText(request.text);
        const qint64 after = clipboard.changeCount();
        const ClipboardText readBack = co_await clipboard.readText();
        const std::optional<bool> equal =
            readBack.state == ClipboardText::State::text
                ? std::optional<bool>(canonicallyEqual(readBack.text, request.text))
                : std::nullopt;
        const ReadBack judged = judgeReadBack(equal, written);
        details.insert_or_assign(QStringLiteral("target"), target(true));
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 V::object({{QStringLiteral("clearContentsChangeCount"), V::integer(cleared)},
                                            {QStringLiteral("write"), V::boolean(written)},
                                            {QStringLiteral("returned"), V::boolean(written)}}));
        details.insert_or_assign(QStringLiteral("verification"), verification(judged.status, before, after));
        co_return SetClipboardOperationObservation{
            false, true, written, judged.available, judged.matched, std::move(details)};
    };
}

RuleComponentKey SetClipboardActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::clipboardSet);
}

QCoro::Task<RuleActionExecutionResult> SetClipboardActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* content = context.configuration.value(QStringLiteral("content"));
    if (content == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("content"));
    }
    const RuleTextComposition composition = RuleTextComposition::fromComponentValue(*content);
    if (composition.fragments.empty() ||
        !std::all_of(composition.fragments.begin(), composition.fragments.end(),
                     [](const RuleTextFragment& fragment) { return fragment.isConfigured(); })) {
        throw TextError(TextError::Case::invalidContent,
                        makeSetClipboardFailureDetails(m_mechanism, composition.fragments));
    }
    const CancellationToken cancellation = context.cancellation;
    std::optional<TextError> failure;
    QList<RuleResolvedTextFragment> resolved;
    try {
        auto resolving = resolveTextComposition(composition, std::move(context), std::nullopt, std::nullopt,
                                                m_unsatisfiedPermission);
        resolved = co_await std::move(resolving);
    } catch (const RuleTextCompositionResolutionError& error) {
        failure = fromResolutionError(error, m_mechanism, composition.fragments);
    }
    if (failure) {
        throw *failure;
    }
    SetClipboardRequest request{joinedText(resolved), {}};
    for (const RuleResolvedTextFragment& fragment : resolved) {
        request.fragments.push_back(
            {fragment.source, fragment.variableReference, fragment.resolvedValueType});
    }
    auto setting = m_setClipboard(std::move(request));
    SetClipboardOperationObservation observation = co_await std::move(setting);
    cancellation.throwIfCancelled();
    if (const auto failed =
            judged(observation, TextError::Case::requestFailed, TextError::Case::verificationUnavailable,
                   TextError::Case::verificationMismatch)) {
        throw TextError(*failed, std::move(observation.logDetails));
    }
    const QString code = observation.alreadySatisfied ? QStringLiteral("clipboard_already_set")
                                                      : QStringLiteral("clipboard_set");
    co_return RuleActionExecutionResult{
        {}, std::move(observation.logDetails), RuleActionOutcome::succeeded({code, {}})};
}

namespace {

// A plain function: the image is copied into the pool here, not inside a coroutine.
QFuture<std::optional<QByteArray>> startEncoding(const QImage& image) {
    return QtConcurrent::run([image]() -> std::optional<QByteArray> {
        try {
            return SetClipboardImageActionHandler::encodePNGData(image);
        } catch (const SetClipboardImageActionError&) {
            return std::nullopt;
        }
    });
}

} // namespace

SetClipboardImageActionHandler::SetClipboardImageActionHandler(Operation setClipboard)
    : m_setClipboard(std::move(setClipboard)) {}

QByteArray SetClipboardImageActionHandler::encodePNGData(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (image.isNull() || !writer.write(image)) {
        throw ImageError(ImageError::Case::encodingFailed, {});
    }
    return data;
}

SetClipboardImageActionHandler::Operation
SetClipboardImageActionHandler::writeClipboardImage(Clipboard& clipboard) {
    return [&clipboard](SetClipboardImageRequest request) -> QCoro::Task<SetClipboardOperationObservation> {
        RuleLoggerDetails details{
            {QStringLiteral("operation"), V::string(QStringLiteral("setClipboardImage"))},
            {QStringLiteral("mechanism"), V::string(clipboard.callNames().write)},
            {QStringLiteral("source"), request.source},
            {QStringLiteral("request"),
             V::object({{QStringLiteral("contentType"), V::string(QStringLiteral("image/png"))},
                        {QStringLiteral("width"), V::integer(request.width)},
                        {QStringLiteral("height"), V::integer(request.height)},
                        {QStringLiteral("byteCount"), V::integer(request.pngData.size())}})},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("scope"), V::string(QStringLiteral("systemClipboard"))},
                        {QStringLiteral("contentType"), V::string(QStringLiteral("image"))}})},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))}})},
        };
        const auto verification = [](const QString& status, qint64 from, qint64 to) {
            return V::object({{QStringLiteral("status"), V::string(status)},
                              {QStringLiteral("beforeChangeCount"), V::integer(from)},
                              {QStringLiteral("afterChangeCount"), V::integer(to)}});
        };
        const qint64 before = clipboard.changeCount();
        const std::optional<QByteArray> current = co_await clipboard.readPNG();
        if (current && *current == request.pngData) {
            details.insert_or_assign(QStringLiteral("verification"),
                                     verification(QStringLiteral("already_set"), before, before));
            co_return SetClipboardOperationObservation{true, false, false, true, true, std::move(details)};
        }
        const qint64 cleared = co_await clipboard.clear();
        const bool written = co_await clipboard.writePNG(request.pngData);
        const qint64 after = clipboard.changeCount();
        const std::optional<QByteArray> readBack = co_await clipboard.readPNG();
        const ReadBack judged = judgeReadBack(
            readBack ? std::optional<bool>(*readBack == request.pngData) : std::nullopt, written);
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 V::object({{QStringLiteral("clearContentsChangeCount"), V::integer(cleared)},
                                            {QStringLiteral("write"), V::boolean(written)}}));
        details.insert_or_assign(QStringLiteral("verification"), verification(judged.status, before, after));
        co_return SetClipboardOperationObservation{
            false, true, written, judged.available, judged.matched, std::move(details)};
    };
}

RuleComponentKey SetClipboardImageActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::clipboardSetImage);
}

QCoro::Task<RuleActionExecutionResult>
SetClipboardImageActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const CancellationToken cancellation = context.cancellation;
    auto resolving = resolveImageSource(std::move(context), QStringLiteral("image"), componentKey());
    const RuleResolvedImage resolved = co_await std::move(resolving);
    cancellation.throwIfCancelled();
    // Encoding a large image takes a while: not on the main thread.
    std::optional<QByteArray> encoded = co_await startEncoding(resolved.image);
    if (!encoded) {
        throw ImageError(ImageError::Case::encodingFailed, {});
    }
    QByteArray png = std::move(*encoded);
    cancellation.throwIfCancelled();
    SetClipboardImageRequest request{std::move(png), resolved.image.width(), resolved.image.height(),
                                     resolved.sourceDetails};
    auto setting = m_setClipboard(std::move(request));
    SetClipboardOperationObservation observation = co_await std::move(setting);
    cancellation.throwIfCancelled();
    if (const auto failed =
            judged(observation, ImageError::Case::requestFailed, ImageError::Case::verificationUnavailable,
                   ImageError::Case::verificationMismatch)) {
        throw ImageError(*failed, std::move(observation.logDetails));
    }
    const QString code = observation.alreadySatisfied ? QStringLiteral("clipboard_image_already_set")
                                                      : QStringLiteral("clipboard_image_set");
    co_return RuleActionExecutionResult{
        {}, std::move(observation.logDetails), RuleActionOutcome::succeeded({code, {}})};
}

} // namespace mivo
