#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/process/rule_action_process_result.h"
#include "platform/rule_coded_error.h"

#include <chrono>
#include <memory>

namespace mivo {

class RuleActionProcessRunner;
class RuleShortcutCatalog;

/// What a Shortcut action does with the chosen Shortcut.
enum class RuleShortcutActionOperation { run, edit };

/// Every failure of the Shortcut actions. Details always hold "errorCode" and "errorMessage",
/// "operation" ("run_shortcut" or "edit_shortcut"), "target" ({"shortcut": name}), "apiCalled"
/// and "apiReturned", and what the case adds.
class ShortcutActionError final : public RuleCodedError {
public:
    enum class Case {
        shortcutUnavailable,
        catalogUnavailable,
        invalidTimeout,
        commandFailed,
        processFailed,
        outputTooLarge,
        unsupportedOutput,
        outputUnreadable,
    };

    static ShortcutActionError shortcutUnavailable(RuleShortcutActionOperation operation,
                                                   const QString& name);
    static ShortcutActionError catalogUnavailable(RuleShortcutActionOperation operation, const QString& name);
    static ShortcutActionError invalidTimeout(const QString& name);
    static ShortcutActionError commandFailed(RuleShortcutActionOperation operation, const QString& name,
                                             const RuleActionProcessResult& process);
    static ShortcutActionError processFailed(RuleShortcutActionOperation operation, const QString& name,
                                             const RuleLoggerErrorInfo& error);
    static ShortcutActionError outputTooLarge(const QString& name, qint64 size,
                                              const RuleActionProcessResult& process);
    static ShortcutActionError unsupportedOutput(const QString& name, const RuleActionProcessResult& process);
    static ShortcutActionError outputUnreadable(const QString& name, const RuleActionProcessResult& process);

    Case kind() const noexcept { return m_kind; }

private:
    ShortcutActionError(Case kind, const QString& code, const QString& message, QJsonObject details);

    Case m_kind;
};

/// ActionKeys::runShortcut and ActionKeys::editShortcut: run one of the user's Shortcuts and offer
/// its text result ("action.run-shortcut.result"), or open it in the Shortcuts editor.
///
/// Both check the name against a fresh listing first. A run writes its result to
/// "mivo-shortcut-output-<UUID>" in the private folder, read (at most 1 MiB of UTF-8 text) and
/// removed after every run, a failed, timed-out or cancelled one too. Every failure is thrown.
class ShortcutActionHandler final : public RuleActionHandler {
public:
    /// The largest result read.
    static constexpr qint64 kOutputByteLimit = 1048576;
    static constexpr qint64 kStandardOutputLimit = 1024;
    static constexpr std::chrono::seconds kEditTimeout{10};

    /// `folder`: where result files go (made 0700 before use). The runner and the catalogue
    /// must outlive the handler.
    ShortcutActionHandler(RuleShortcutActionOperation operation,
                          std::shared_ptr<RuleActionProcessRunner> runner, RuleShortcutCatalog& catalog,
                          QString folder);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

private:
    QCoro::Task<RuleActionExecutionResult> runShortcut(RuleActionContext context, QString name,
                                                       RuleComponentValue timeoutValue) const;
    QCoro::Task<RuleActionExecutionResult> editShortcut(RuleActionContext context, QString name) const;

    RuleShortcutActionOperation m_operation;
    std::shared_ptr<RuleActionProcessRunner> m_runner;
    RuleShortcutCatalog& m_catalog;
    QString m_folder;
};

} // namespace mivo
