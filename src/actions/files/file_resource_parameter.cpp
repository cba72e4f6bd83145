#include "actions/files/file_resource_parameter.h"

#include "engine/actions/rule_action_execution_error.h"

namespace mivo {

const RuleComponentValue& parameterValue(const RuleTypedConfiguration& configuration, const QString& id) {
    static const RuleComponentValue absent;
    const RuleComponentValue* value = configuration.value(id);
    return value ? *value : absent;
}

RuleFileResourceConfiguration decodeFileResource(const RuleTypedConfiguration& configuration,
                                                 const QString& id, const RuleComponentKey& key) {
    RuleFileResourceConfiguration resource =
        RuleFileResourceConfiguration::fromComponentValue(parameterValue(configuration, id));
    if (!resource.isConfigured()) {
        throw RuleActionExecutionError::missingRequiredParameter(key, id);
    }
    return resource;
}

} // namespace mivo
