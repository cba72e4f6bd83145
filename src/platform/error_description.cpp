#include "platform/error_description.h"

#include "platform/rule_coded_error.h"

namespace mivo {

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
