#include "actions/flow/transform_text_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_text_composition.h"
#include "model/configurations/rule_text_transform.h"
#include "model/configurations/text_transform_options.h"
#include "model/document/rule_value_type.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Error = TransformTextActionError;

const QString kComponentKey = ActionKeys::textTransform;
const QString kOutputKey = QStringLiteral("action.transform-text.text-result");

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::permissionUnavailable:
        return QStringLiteral("transform_text_permission_unavailable");
    case Error::Case::valueTypeMismatch:
        return QStringLiteral("transform_text_value_type_mismatch");
    case Error::Case::unsupportedValueType:
        return QStringLiteral("transform_text_unsupported_value_type");
    case Error::Case::invalidEncodedText:
        return QStringLiteral("transform_text_invalid_encoded_text");
    case Error::Case::invalidSource:
        return QStringLiteral("transform_text_invalid_source");
    case Error::Case::sourceUnavailable:
        break;
    }
    return QStringLiteral("transform_text_source_unavailable");
}

/// A failure of the resolution as the action's error.
Error mapped(const RuleTextCompositionResolutionError& error) {
    using Case = RuleTextCompositionResolutionError::Case;
    switch (error.kind()) {
    case Case::sourceUnavailable:
        break;
    case Case::permissionUnavailable:
        return Error::permissionUnavailable(*error.permission());
    case Case::valueTypeMismatch:
        return Error::valueTypeMismatch(rawName(error.variable()->schema.valueType),
                                        error.value()->typeName());
    case Case::unsupportedValueType:
        return Error::unsupportedValueType(
            error.value() ? error.value()->typeName()
                          : error.declaredValueType().value_or(QStringLiteral("unknown")));
    }
    return Error::sourceUnavailable();
}

QString sourceName(RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::common:
        return QStringLiteral("common");
    case RuleVariableReference::Source::trigger:
        return QStringLiteral("trigger");
    case RuleVariableReference::Source::action:
        break;
    }
    return QStringLiteral("action");
}

V sourceValue(const RuleResolvedTextFragment& fragment) {
    V::Object object{
        {QStringLiteral("kind"),
         V::string(fragment.source == RuleTextFragmentSource::variable ? QStringLiteral("variable")
                                                                       : QStringLiteral("custom-text"))},
        {QStringLiteral("resolvedValueType"), V::string(fragment.resolvedValueType)},
    };
    if (fragment.source == RuleTextFragmentSource::variable && fragment.variableReference) {
        const RuleVariableReference& reference = *fragment.variableReference;
        object.insert_or_assign(QStringLiteral("variableSource"), V::string(sourceName(reference.source)));
        object.insert_or_assign(QStringLiteral("variableKey"), V::string(reference.key));
        if (reference.producerNodeID) {
            object.insert_or_assign(
                QStringLiteral("producerNodeID"),
                V::string(reference.producerNodeID->toString(QUuid::WithoutBraces).toUpper()));
        }
        if (reference.producerInstanceID) {
            object.insert_or_assign(
                QStringLiteral("producerInstanceID"),
                V::string(reference.producerInstanceID->toString(QUuid::WithoutBraces).toUpper()));
        }
    }
    return V::object(std::move(object));
}

} // namespace

TransformTextActionError::TransformTextActionError(Case kind, QString message, RuleLoggerDetails extra)
    : RuleCodedError(codeOf(kind), std::move(message),
                     [&] {
                         extra.insert_or_assign(QStringLiteral("operation"),
                                                V::string(QStringLiteral("transform_text")));
                         extra.insert_or_assign(QStringLiteral("verification"),
                                                V::string(QStringLiteral("output_not_produced")));
                         extra.insert_or_assign(QStringLiteral("errorCode"), V::string(codeOf(kind)));
                         return ruleLoggerDetailsToJson(extra);
                     }())
    , m_kind(kind) {}

Error Error::permissionUnavailable(RuleSystemPermissionState permission) {
    return Error(Case::permissionUnavailable, actionMessage(permission.requirement));
}
Error Error::valueTypeMismatch(const QString& expected, const QString& received) {
    return Error(Case::valueTypeMismatch,
                 QStringLiteral("Text source expected a %1 value but received %2.").arg(expected, received));
}
Error Error::unsupportedValueType(const QString& typeName) {
    return Error(Case::unsupportedValueType,
                 QStringLiteral("Text source does not support the %1 value type.").arg(typeName));
}
Error Error::invalidEncodedText(const QString& transform) {
    return Error(Case::invalidEncodedText,
                 QStringLiteral("The source text is not valid for the selected decoding operation."),
                 {{QStringLiteral("transform"), V::string(transform)}});
}
Error Error::invalidSource() {
    return Error(Case::invalidSource, QStringLiteral("Text source is not configured."));
}
Error Error::sourceUnavailable() {
    return Error(Case::sourceUnavailable, QStringLiteral("The selected text Variable is unavailable."));
}

RuleComponentKey TransformTextActionHandler::componentKey() const { return RuleComponentKey(kComponentKey); }

QCoro::Task<RuleActionExecutionResult> TransformTextActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    const RuleComponentValue* sourceValueStored = context.configuration.value(QStringLiteral("source"));
    if (sourceValueStored == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("source"));
    }
    RuleTextComposition composition = RuleTextComposition::fromComponentValue(*sourceValueStored);
    if (composition.fragments.size() != 1 || !composition.fragments.front().isConfigured()) {
        throw Error::invalidSource();
    }
    const RuleComponentValue* transformValue = context.configuration.value(QStringLiteral("transform"));
    const QString* transformText = transformValue != nullptr ? transformValue->asString() : nullptr;
    const std::optional<RuleTextTransform> transform =
        transformText != nullptr ? textTransformFromRawValue(*transformText) : std::nullopt;
    if (!transform) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("transform"));
    }
    // Copied: the context moves on to the resolver.
    const QString transformName = *transformText;

    QList<RuleResolvedTextFragment> resolved;
    try {
        auto resolving = resolveTextComposition(std::move(composition), std::move(context));
        resolved = co_await std::move(resolving);
    } catch (const RuleTextCompositionResolutionError& error) {
        throw mapped(error);
    }
    const RuleResolvedTextFragment& fragment = resolved.front();
    const RuleTextTransformResult result = applyTextTransform(fragment.text, *transform);
    if (!result.text) {
        throw Error::invalidEncodedText(transformName);
    }
    cancellation.throwIfCancelled();

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("transform_text"))},
        {QStringLiteral("transform"), V::string(transformName)},
        {QStringLiteral("source"), sourceValue(fragment)},
        {QStringLiteral("inputUTF8ByteLength"), V::integer(fragment.text.toUtf8().size())},
        {QStringLiteral("outputUTF8ByteLength"), V::integer(result.text->toUtf8().size())},
        {QStringLiteral("verification"), V::string(QStringLiteral("output_produced"))},
    };
    co_return RuleActionExecutionResult{
        {{kOutputKey, RuleComponentValue::string(*result.text)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("text_transformed"), {}})};
}

} // namespace mivo
