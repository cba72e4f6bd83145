#include "actions/flow/set_custom_variable_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "engine/actions/rule_text_composition_resolution.h"
#include "engine/images/rule_image_action_error.h"
#include "engine/images/rule_image_source_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/action_output_variables.h"
#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "shared/user_path.h"

#include <QSet>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kComponentKey = ActionKeys::variableSetCustom;

const QStringList kTypes = {QStringLiteral("text"), QStringLiteral("number"), QStringLiteral("boolean"),
                            QStringLiteral("date"), QStringLiteral("time"),   QStringLiteral("application"),
                            QStringLiteral("image")};

RuleActionExecutionError missingValue() {
    return RuleActionExecutionError::missingRequiredParameter(RuleComponentKey(kComponentKey),
                                                              QStringLiteral("value"));
}

bool allConfigured(const RuleTextComposition& composition) {
    if (composition.fragments.empty()) {
        return false;
    }
    for (const RuleTextFragment& fragment : composition.fragments) {
        if (!fragment.isConfigured()) {
            return false;
        }
    }
    return true;
}

/// A Boolean variable's value, or none when the variable is not a granted, available Boolean
/// or holds something else.
QCoro::Task<std::optional<bool>> booleanVariable(RuleVariableReference reference, RuleActionContext context) {
    const std::optional<RuleActionVariableResolver> resolver =
        RuleActionVariableResolver::make(context, QSet<RuleVariableReference>{reference});
    if (!resolver) {
        co_return std::nullopt;
    }
    const std::optional<RuleAvailableVariable> variable = resolver->availableVariable(reference);
    if (!variable || variable->schema.valueType != RuleValueType::boolean) {
        co_return std::nullopt;
    }
    if (context.permissions.unsatisfied &&
        !context.permissions.unsatisfied(variable->requiredPermissions).isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<RuleComponentValue> value = co_await resolver->value(reference);
    const bool* flag = value ? value->asBoolean() : nullptr;
    co_return flag != nullptr ? std::optional<bool>(*flag) : std::nullopt;
}

} // namespace

RuleComponentKey SetCustomVariableActionHandler::componentKey() const {
    return RuleComponentKey(kComponentKey);
}

QCoro::Task<RuleActionExecutionResult>
SetCustomVariableActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    const RuleComponentValue* typeValue = context.configuration.value(QStringLiteral("type"));
    const QString* typeText = typeValue != nullptr ? typeValue->asString() : nullptr;
    if (typeText == nullptr || !kTypes.contains(*typeText)) {
        throw missingValue();
    }
    // Copied: the context moves on to the resolvers.
    const QString type = *typeText;
    const RuleComponentValue* value = context.configuration.value(QStringLiteral("value"));
    const RuleComponentValue::Dictionary* dictionary = value != nullptr ? value->asDictionary() : nullptr;
    if (dictionary == nullptr || !dictionary->contains(QStringLiteral("payload"))) {
        throw missingValue();
    }
    const RuleComponentValue payload = dictionary->at(QStringLiteral("payload"));
    const QString outputKey = customVariableKey(context.action.id);

    RuleComponentValue stored;
    if (type == QStringLiteral("text")) {
        RuleTextComposition composition = RuleTextComposition::fromComponentValue(payload);
        if (payload.asArray() == nullptr || !allConfigured(composition)) {
            throw missingValue();
        }
        auto resolving = resolveTextComposition(std::move(composition), std::move(context));
        stored = RuleComponentValue::string(joinedText(co_await std::move(resolving)));
    } else if (type == QStringLiteral("number")) {
        if (!sourcedNumber(payload) && !sourcedVariableReference(payload)) {
            throw missingValue();
        }
        auto resolving = resolveNumericParameter(payload, std::move(context));
        stored = RuleComponentValue::number(co_await std::move(resolving));
    } else if (type == QStringLiteral("boolean")) {
        if (const std::optional<bool> literal = sourcedBoolean(payload)) {
            stored = RuleComponentValue::boolean(*literal);
        } else {
            const std::optional<RuleVariableReference> reference = sourcedVariableReference(payload);
            if (!reference) {
                throw missingValue();
            }
            auto reading = booleanVariable(*reference, std::move(context));
            const std::optional<bool> flag = co_await std::move(reading);
            if (!flag) {
                throw RuleActionExecutionError::invalidOutputType(componentKey(), outputKey,
                                                                  RuleValueType::boolean);
            }
            stored = RuleComponentValue::boolean(*flag);
        }
    } else if (type == QStringLiteral("date")) {
        if (payload.asDate() == nullptr) {
            throw missingValue();
        }
        stored = payload;
    } else if (type == QStringLiteral("time")) {
        if (payload.asTime() == nullptr) {
            throw missingValue();
        }
        stored = payload;
    } else if (type == QStringLiteral("application")) {
        const RuleApplicationReference* application = payload.asApplication();
        if (application == nullptr || !application->isSpecified()) {
            throw missingValue();
        }
        stored = payload;
    } else {
        const RuleImageSourceConfiguration source = RuleImageSourceConfiguration::fromComponentValue(payload);
        if (payload.asDictionary() == nullptr || !source.isConfigured()) {
            throw missingValue();
        }
        QString path;
        switch (source.source) {
        case RuleImageSourceKind::image: {
            const std::optional<QString> absolute = absoluteUserPath(source.path);
            if (!absolute) {
                throw RuleImageActionError(RuleImageActionError::Case::sourceUnavailable);
            }
            path = *absolute;
            break;
        }
        case RuleImageSourceKind::folder: {
            auto choosing = resolveImageSourceURLs(source, std::move(context));
            path = (co_await std::move(choosing)).path;
            break;
        }
        case RuleImageSourceKind::variable: {
            if (!source.variable) {
                throw RuleImageActionError::missingSource(componentKey());
            }
            auto reading = resolveImageSourceVariable(*source.variable, std::move(context));
            path = (co_await std::move(reading)).path;
            break;
        }
        }
        cancellation.throwIfCancelled();
        stored = RuleComponentValue::string(path);
    }

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("set_custom_variable"))},
        {QStringLiteral("type"), V::string(type)},
        {QStringLiteral("verification"), V::string(QStringLiteral("value_stored_for_execution"))},
    };
    co_return RuleActionExecutionResult{
        {{outputKey, std::move(stored)}},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("custom_variable_set"), {}})};
}

} // namespace mivo
