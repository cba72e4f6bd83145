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

QString errorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RuleCodedError& coded) {
        return coded.message();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace mivo
