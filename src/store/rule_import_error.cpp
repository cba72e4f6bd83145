#include "store/rule_import_error.h"

namespace mivo {

namespace {

QString codeOf(RuleImportError::Kind kind) {
    switch (kind) {
    case RuleImportError::Kind::invalidLink:
        return QStringLiteral("import_invalid_link");
    case RuleImportError::Kind::invalidResponse:
        return QStringLiteral("import_invalid_response");
    case RuleImportError::Kind::unsupportedComponent:
        return QStringLiteral("import_unsupported_component");
    case RuleImportError::Kind::malformedConfiguration:
        return QStringLiteral("import_malformed_configuration");
    }
    return {};
}

QString messageOf(RuleImportError::Kind kind) {
    switch (kind) {
    case RuleImportError::Kind::invalidLink:
        return QStringLiteral("The import link is not valid.");
    case RuleImportError::Kind::invalidResponse:
        return QStringLiteral("The rule download is not valid.");
    case RuleImportError::Kind::unsupportedComponent:
        return QStringLiteral("This rule uses a component unavailable in this version of Mivo.");
    case RuleImportError::Kind::malformedConfiguration:
        return QStringLiteral("This rule contains an invalid component configuration.");
    }
    return {};
}

} // namespace

RuleImportError::RuleImportError(Kind kind)
    : RuleCodedError(codeOf(kind), messageOf(kind))
    , m_kind(kind) {}

} // namespace mivo
