#pragma once

#include "engine/actions/rule_action_handler.h"
#include "platform/rule_coded_error.h"

#include <QHashFunctions>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mivo {

class Clipboard;
class Clock;
class SelectedTextReader;
class Workspace;

/// Why the selected text could not be read.
class GetSelectedTextActionError final : public RuleCodedError {
public:
    enum class Case {
        accessibilityUnavailable,
        appleScriptFailed,
        permissionUnavailable,
        noFocusedApplication,
        noSelectedText,
        /// The application did not answer in time: on the accessibility service (and its own
        /// selection gave no text either), or for the selection it owns.
        applicationNotResponding,
    };

    /// `value`: the Accessibility error code, or the script's exit status; ignored otherwise.
    explicit GetSelectedTextActionError(Case kind, qint64 value = 0);

    Case kind() const noexcept { return m_kind; }

private:
    Case m_kind;
};

/// Which way each application's selection was last read: through its focused element, or
/// from the selection it owns. Shared by every run, one lock around each lookup and store; at
/// most `kCapacity` applications.
class SelectedTextMechanismCache final {
public:
    static constexpr qsizetype kCapacity = 100;

    /// Whether `applicationName` was last read from its owned selection (no entry: false).
    bool prefersOwnedSelection(const QString& applicationName) const;
    /// Stores the way; a new name when full first removes one other entry.
    void record(const QString& applicationName, bool ownedSelection);
    qsizetype size() const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<QString, bool> m_entries;
};

/// ActionKeys::textGetSelected: the text selected in the frontmost application. First its
/// focused element's selection through the accessibility service, bounded by
/// `kAccessibilityLimit` (an application that does not answer falls through); then PRIMARY,
/// only while a window of that application owns it, within `kSelectionReadLimit`. When
/// neither gives a text, an application that did not answer either way fails the read as not
/// responding, one that did as having no selected text. Nothing
/// else is taken for its selection: no key is sent (a copy keystroke would interrupt the
/// program of a terminal) and the clipboard stays as it is. An application once read from
/// PRIMARY is read from PRIMARY at once afterwards.
class GetSelectedTextActionHandler final : public RuleActionHandler {
public:
    static constexpr std::chrono::seconds kAccessibilityLimit{5};
    static constexpr std::chrono::milliseconds kSelectionReadLimit{300};

    /// All must outlive the handler.
    GetSelectedTextActionHandler(const Workspace& workspace, Clipboard& clipboard, SelectedTextReader& reader,
                                 Clock& clock);

    RuleComponentKey componentKey() const override;
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    const SelectedTextMechanismCache& mechanisms() const { return *m_mechanisms; }

private:
    struct Reading {
        QString text;
        QString mechanism;
    };
    QCoro::Task<Reading> readSelectedText(qint64 processIdentifier, QString name,
                                          CancellationToken token) const;

    const Workspace& m_workspace;
    Clipboard& m_clipboard;
    SelectedTextReader& m_reader;
    Clock& m_clock;
    std::shared_ptr<SelectedTextMechanismCache> m_mechanisms = std::make_shared<SelectedTextMechanismCache>();
};

} // namespace mivo
