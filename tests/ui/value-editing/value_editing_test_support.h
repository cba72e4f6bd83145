#pragma once

#include "model/document/rule_component_value.h"
#include "ui/value-editing/value_binding_helpers.h"

#include <QList>

namespace mivo::test {

/// A stored value held in the test, with every write recorded.
struct RecordedValue {
    explicit RecordedValue(RuleComponentValue initial = {})
        : value(std::move(initial)) {}

    RuleComponentValue value;
    QList<RuleComponentValue> writes;

    ValueBinding<RuleComponentValue> binding() {
        return {[this] { return value; },
                [this](const RuleComponentValue& next) {
                    writes.append(next);
                    value = next;
                }};
    }
};

} // namespace mivo::test
