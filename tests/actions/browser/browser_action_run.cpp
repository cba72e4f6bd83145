#include "actions/browser/browser_action_run.h"

#include "actions/browser/chrome_action_errors.h"
#include "engine/records/rule_logger_error_info.h"
#include "platform/rule_coded_error.h"

namespace mivo::test {

using V = RuleLoggerLoggedValue;

V Ran::at(const char* key) const {
    const RuleLoggerDetails& source = result ? result->logDetails : details;
    const auto found = source.find(QString::fromLatin1(key));
    return found == source.end() ? V::string(QStringLiteral("<absent>")) : found->second;
}

V Ran::at(const char* key, const char* member) const {
    const V outer = at(key);
    const V::Object* object = outer.asObject();
    if (object == nullptr || !object->contains(QString::fromLatin1(member))) {
        return V::string(QStringLiteral("<absent>"));
    }
    return object->at(QString::fromLatin1(member));
}

QCoro::Task<Ran> capture(QCoro::Task<RuleActionExecutionResult> task) {
    Ran ran;
    try {
        ran.result = co_await std::move(task);
    } catch (const CancellationError&) {
        ran.cancelled = true;
    } catch (const ChromeActionError& error) {
        ran.code = error.code();
        ran.message = error.message();
        ran.details = error.loggedDetails();
    } catch (const RuleCodedError& error) {
        ran.code = error.code();
        ran.message = error.message();
        ran.details = RuleLoggerErrorInfo::make(error).details;
    }
    co_return ran;
}

} // namespace mivo::test
