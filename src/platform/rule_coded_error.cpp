#include "platform/rule_coded_error.h"

namespace mivo {

RuleCodedError::RuleCodedError(QString code, QString message, QJsonObject details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_what((m_code + QStringLiteral(": ") + m_message).toUtf8()) {}

CancellationError::CancellationError()
    : RuleCodedError(QStringLiteral("cancelled"), QStringLiteral("The operation was cancelled.")) {}

TimeoutError::TimeoutError()
    : RuleCodedError(QStringLiteral("timed_out"), QStringLiteral("The operation timed out.")) {}

} // namespace mivo
