#include "model/configurations/rule_window_target.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kScope = QStringLiteral("scope");
const QString kApplication = QStringLiteral("application");

} // namespace

RuleWindowTarget RuleWindowTarget::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleWindowTarget target;
    const std::optional<QString> source = detail::trimmedText(*dictionary, kSource);
    target.source =
        source ? fromRawValue<RuleWindowTargetSource>(*source).value_or(RuleWindowTargetSource::application)
               : RuleWindowTargetSource::application;
    const std::optional<QString> scope = detail::trimmedText(*dictionary, kScope);
    target.scope = scope
                       ? fromRawValue<RuleWindowTargetScope>(*scope).value_or(RuleWindowTargetScope::lastUsed)
                       : RuleWindowTargetScope::lastUsed;
    switch (target.source) {
    case RuleWindowTargetSource::allApplications:
        target.scope = RuleWindowTargetScope::all;
        break;
    case RuleWindowTargetSource::variable:
        target.scope = RuleWindowTargetScope::lastUsed;
        target.variable = RuleVariableReference::fromComponentValue(value);
        break;
    case RuleWindowTargetSource::application:
        target.application = detail::applicationEntry(*dictionary, kApplication);
        break;
    }
    return target;
}

RuleComponentValue RuleWindowTarget::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    switch (source) {
    case RuleWindowTargetSource::application:
        entries.emplace(kScope, RuleComponentValue::string(rawValue(scope)));
        if (application) {
            entries.emplace(kApplication, RuleComponentValue::application(*application));
        }
        break;
    case RuleWindowTargetSource::allApplications:
        entries.emplace(kScope, RuleComponentValue::string(rawValue(RuleWindowTargetScope::all)));
        break;
    case RuleWindowTargetSource::variable:
        detail::insertReference(entries, variable);
        break;
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleWindowTarget::isConfigured() const {
    switch (source) {
    case RuleWindowTargetSource::application:
        return application && application->isSpecified();
    case RuleWindowTargetSource::allApplications:
        return true;
    case RuleWindowTargetSource::variable:
        return variable && detail::referenceIsComplete(*variable);
    }
    return false;
}

const RuleComponentValue& RuleWindowTarget::defaultComponentValue() {
    static const RuleComponentValue value = RuleWindowTarget{}.componentValue();
    return value;
}

bool RuleWindowTarget::isActivatableTarget(const RuleVariableReference& reference,
                                           const QString& componentKey) {
    if (componentKey != u"action.window.activate") {
        return true;
    }
    const RuleVariableReference focusedWindow{RuleVariableReference::Source::common, std::nullopt,
                                              std::nullopt, QStringLiteral("common.focused-window")};
    return reference != focusedWindow;
}

} // namespace mivo
