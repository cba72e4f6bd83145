#pragma once

#include "engine/configuration/rule_typed_configuration.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/document/rule_component_key.h"

namespace mivo {

/// The parameter `id` of a run's configuration; an absent one reads as the null value.
const RuleComponentValue& parameterValue(const RuleTypedConfiguration& configuration, const QString& id);

/// The file or folder parameter `id`; "action_missing_parameter" naming `key` and `id` when
/// it is absent or not configured.
RuleFileResourceConfiguration decodeFileResource(const RuleTypedConfiguration& configuration,
                                                 const QString& id, const RuleComponentKey& key);

} // namespace mivo
