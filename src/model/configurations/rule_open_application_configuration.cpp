#include "model/configurations/rule_open_application_configuration.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kApplication = QStringLiteral("application");

} // namespace

RuleOpenApplicationConfiguration
RuleOpenApplicationConfiguration::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleOpenApplicationConfiguration configuration;
    std::tie(configuration.source, configuration.hasValidSource) =
        detail::readFlaggedOption(*dictionary, kSource, RuleOpenApplicationSource::defaultApplication);
    configuration.application = detail::applicationEntry(*dictionary, kApplication);
    configuration.variable = RuleVariableReference::fromComponentValue(value);
    return configuration;
}

RuleComponentValue RuleOpenApplicationConfiguration::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    if (application) {
        entries.emplace(kApplication, RuleComponentValue::application(*application));
    }
    detail::insertReference(entries, variable);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleOpenApplicationConfiguration::isConfigured() const {
    if (!hasValidSource) {
        return false;
    }
    switch (source) {
    case RuleOpenApplicationSource::defaultApplication:
        return true;
    case RuleOpenApplicationSource::selectedApplication:
        return application && application->isSpecified();
    case RuleOpenApplicationSource::variable:
        return variable.has_value();
    }
    return false;
}

const RuleComponentValue& RuleOpenApplicationConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleOpenApplicationConfiguration{}.componentValue();
    return value;
}

} // namespace mivo
