#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_value.h"
#include "model/document/rule_node.h"

#include <QList>

namespace mivo {

class RuleComponentCatalog;

// What an imported rule must hold beyond a valid document: only components this build offers,
// conditions on variables it knows with operators and operands their schemas take, and values
// of the types their parameters declare. Each throws RuleImportError at the first failure.

/// Walks `node` depth first (a node's instances in order, then its children in order).
/// A condition instance needs a variable reference that resolves in `root`'s tree
/// (unsupportedComponent), and an expression whose operator the variable's schema supports
/// and whose operand, when the operator takes one, fits the schema's type and options
/// (malformedConfiguration). A trigger or action instance needs an available catalogue
/// component of the node's kind (unsupportedComponent) and a configuration that passes
/// validateImportedConfiguration.
void validateImportedNode(const RuleNode& node, const RuleNode& root, const RuleComponentCatalog& catalog);

/// Each parameter in turn; absent and null values are skipped, values under keys no parameter
/// names are not looked at. An array parameter needs an array, not empty when required and of
/// at most one element when single; the value's type must be one the parameter's type accepts
/// (integers and variable references count as numbers, not the other way round) unless the
/// parameter accepts any type; with options, it must be one option's key. Throws
/// RuleImportError (malformedConfiguration).
void validateImportedConfiguration(const RuleComponentValue::Dictionary& values,
                                   const QList<RuleParameterDefinition>& parameters);

} // namespace mivo
