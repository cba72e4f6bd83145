#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "platform/rule_coded_error.h"

namespace mivo {

/// A failed browser action. Its details are what the run's log shows of the request: what was
/// sent, what came back and what was checked. The sentence is the code unless one is given.
class ChromeActionError : public RuleCodedError {
public:
    ChromeActionError(QString code, RuleLoggerDetails details, QString message = {})
        : RuleCodedError(code, message.isEmpty() ? code : message, ruleLoggerDetailsToJson(details))
        , m_details(std::move(details)) {}

    const RuleLoggerDetails& loggedDetails() const noexcept { return m_details; }

private:
    RuleLoggerDetails m_details;
};

/// Get or close the current window.
class ChromeCurrentWindowActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeOpenNewWindowActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeSelectWindowActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeOpenNewTabActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
/// Select, read, reload and close the current tab.
class ChromeTabActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeNavigateCurrentTabActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeRunJavaScriptActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
class ChromeOpenWindowAndTabManagerActionError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};
/// No extension answered for the browser within the bridge's wait: the sentence names the
/// cause (not added, switched off, not answering) and the remedy.
class ChromeExtensionUnavailableError final : public ChromeActionError {
    using ChromeActionError::ChromeActionError;
};

} // namespace mivo
