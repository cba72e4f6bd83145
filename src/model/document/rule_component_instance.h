#pragma once

#include "model/document/rule_component_key.h"
#include "model/document/rule_component_value.h"

#include <QJsonObject>
#include <QUuid>
#include <functional>

namespace mivo {

class JsonRef;

/// The settings of one configured component: parameter id -> value. Entries for parameters
/// the component does not declare stay and are read, written and compared like any other.
struct RuleComponentConfiguration {
    RuleComponentValue::Dictionary values;

    /// {"values": {id: value, ...}}.
    QJsonObject toJson() const;
    /// Requires "values"; other members are ignored. Throws RuleDecodingError.
    static RuleComponentConfiguration fromJson(const QJsonValue& json);
    static RuleComponentConfiguration fromJson(const JsonRef& json);

    friend bool operator==(const RuleComponentConfiguration&, const RuleComponentConfiguration&) = default;
};

struct RuleComponentInstance;

/// Brings an instance just read up to date (fills parameters it lacks from the catalogue's
/// defaults). Reading calls it on every instance it decodes; an empty function completes
/// nothing.
using RuleInstanceCompletion = std::function<void(RuleComponentInstance&)>;

/// One configured trigger, condition or action inside a node. For a condition instance, `key`
/// names the variable it tests.
struct RuleComponentInstance {
    QUuid id;
    RuleComponentKey key;
    RuleComponentConfiguration configuration;

    /// {"id": upper-case UUID, "key": text, "configuration": {...}}.
    QJsonObject toJson() const;
    /// Requires all three members; a retired key is mapped to its current key; the result is
    /// handed to `complete`. Throws RuleDecodingError.
    static RuleComponentInstance fromJson(const QJsonValue& json,
                                          const RuleInstanceCompletion& complete = {});
    static RuleComponentInstance fromJson(const JsonRef& json, const RuleInstanceCompletion& complete = {});

    friend bool operator==(const RuleComponentInstance&, const RuleComponentInstance&) = default;
};

} // namespace mivo
