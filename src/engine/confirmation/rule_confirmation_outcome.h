#pragma once

namespace mivo {

/// How one ask-before-running request ended. The coordinator returns the first three and
/// turns the last two into errors.
enum class RuleConfirmationOutcome { confirmed, cancelled, timedOut, submissionFailed, taskCancelled };

} // namespace mivo
