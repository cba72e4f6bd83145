#pragma once

#include "platform/rule_coded_error.h"

namespace mivo {

/// Why an import link did not become a pending rule. The message is fixed English text, shown
/// after "Could not import this rule. ".
class RuleImportError final : public RuleCodedError {
public:
    enum class Kind {
        invalidLink,            ///< "import_invalid_link"
        invalidResponse,        ///< "import_invalid_response"
        unsupportedComponent,   ///< "import_unsupported_component"
        malformedConfiguration, ///< "import_malformed_configuration"
    };

    explicit RuleImportError(Kind kind);

    Kind kind() const noexcept { return m_kind; }

    friend bool operator==(const RuleImportError& left, const RuleImportError& right) {
        return left.m_kind == right.m_kind;
    }

private:
    Kind m_kind;
};

} // namespace mivo
