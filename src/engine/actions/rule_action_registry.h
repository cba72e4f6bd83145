#pragma once

#include "engine/actions/rule_action_handler.h"

#include <QList>
#include <memory>
#include <unordered_map>

namespace mivo {

/// The engine's one door to the action handlers: finds an instance's handler, checks the
/// instance before it runs and checks the outputs it returns. Immutable after construction;
/// every run of the engine shares it.
class RuleActionRegistry final {
public:
    using Handler = std::shared_ptr<const RuleActionHandler>;

    /// Each handler under its component key; a later handler with the same key replaces an
    /// earlier one.
    RuleActionRegistry(const QList<Handler>& handlers, RuleComponentCatalog catalog,
                       RuleCommonVariableResolver commonVariableResolver, RuleActionPermissions permissions);

    const std::unordered_map<RuleComponentKey, Handler>& handlersByKey() const { return m_handlersByKey; }
    const RuleComponentCatalog& catalog() const { return m_catalog; }
    const RuleCommonVariableResolver& commonVariableResolver() const { return m_commonVariableResolver; }
    const RuleActionPermissions& permissions() const { return m_permissions; }

    /// The handler of `key`; throws RuleActionExecutionError `handlerUnavailable`.
    Handler handler(const RuleComponentKey& key) const;

    /// Checks `instance` of `rule` before it runs, in this order: its definition exists, is an
    /// action and is supported here; its values completed with defaults type against the
    /// parameters; and every permission the action and the variables it references need is
    /// allowed (automation targets started and states refreshed first). Returns the typed
    /// configuration. Throws RuleActionExecutionError, or what typing throws otherwise.
    QCoro::Task<RuleTypedConfiguration> prepareAction(RuleComponentInstance instance,
                                                      AutomationRule rule) const;

    /// Checks the outputs a handler returned: each must be declared by the instance's
    /// definition with a matching type (an integer passes for a number, null never), and with
    /// `checksRequired` every required output must be there. Throws RuleActionExecutionError.
    void validateOutputs(const RuleComponentValue::Dictionary& outputs, const RuleComponentInstance& instance,
                         bool checksRequired) const;

private:
    std::unordered_map<RuleComponentKey, Handler> m_handlersByKey;
    RuleComponentCatalog m_catalog;
    RuleCommonVariableResolver m_commonVariableResolver;
    RuleActionPermissions m_permissions;
};

/// Whether a value of `value`'s case may stand where `declared` is expected: the same type,
/// or an integer for a number. Null and arrays or dictionaries of another type never do.
bool valueMatchesDeclaredType(const RuleComponentValue& value, RuleValueType declared);

} // namespace mivo
