#pragma once

#include "actions/browser/browser_services.h"
#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_bridge.h"
#include "actions/browser/safari_apple_script.h"
#include "engine/actions/rule_action_handler.h"

#include <memory>
#include <variant>

namespace mivo {

class ChromeWindowPickerPresenter;
class RuleActionProcessRunner;
struct RuleActionProcessResult;

/// A failed Safari action: its code, the log details of the request, and a sentence that is the
/// code unless a message is given.
class SafariActionError final : public ChromeActionError {
public:
    using ChromeActionError::ChromeActionError;
};

/// The "timeout" of Run JavaScript is not a number of seconds from 1 to 120.
class SafariRunJavaScriptConfigurationError final : public RuleCodedError {
public:
    SafariRunJavaScriptConfigurationError();
};

/// What one Safari action does.
struct SafariActionOperation {
    enum class Kind {
        switchWindow,
        selectTab,
        openNewWindow,
        openWindowAndTabManager,
        getCurrentWindow,
        closeCurrentWindow,
        openNewTab,
        closeCurrentTab,
        reloadCurrentTab,
        navigateCurrentTab,
        getCurrentTab,
        runJavaScript,
    };
    enum class Direction { next, previous };

    Kind kind = Kind::getCurrentTab;
    /// For `switchWindow` and `selectTab`.
    Direction direction = Direction::next;

    friend bool operator==(const SafariActionOperation&, const SafariActionOperation&) = default;
};

/// The Safari actions: one handler type, one value per component key holding the operation the
/// key stands for. Each operation sends its scripts through the browser bridge and reads what
/// Safari answers; every failure is thrown as SafariActionError (code: the operation and
/// "_failed"). The static operations are shared with the window and tab picker.
class SafariActionHandler final : public RuleActionHandler {
public:
    static constexpr qint64 kStandardOutputLimit = 16384;

    /// `picker` may be null for every operation but the window and tab manager.
    SafariActionHandler(RuleComponentKey key, SafariActionOperation operation, BrowserServices services,
                        std::shared_ptr<RuleActionProcessRunner> processes,
                        ChromeWindowPickerPresenter* picker = nullptr);

    RuleComponentKey componentKey() const override { return m_key; }
    SafariActionOperation operation() const { return m_operation; }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;

    /// The thirteen keys and their operations (the window and tab manager is registered apart,
    /// since it needs the picker).
    static QList<std::pair<RuleComponentKey, SafariActionOperation>> registrations();
    static const RuleComponentKey& windowAndTabManagerKey();

    // The bridge operations. Each waits for its request until `token` fires (then throws
    // CancellationError; the request still takes effect). A window id that is not decimal digits
    // is never sent: the call answers `apiCalled` false without sending anything.

    static QCoro::Task<ChromeWindowSnapshotList> windowSnapshots(BrowserServices services,
                                                                 CancellationToken token);
    /// Empty when the script did not succeed.
    static QCoro::Task<QList<ChromeTabSnapshot>>
    windowTabSnapshots(BrowserServices services, QString windowID, CancellationToken token);
    /// One window after another, in the order given.
    static QCoro::Task<QList<ChromeTabSnapshot>>
    tabSnapshots(BrowserServices services, QList<ChromeWindowSnapshot> windows, CancellationToken token);
    static QCoro::Task<BrowserScriptResult> openNewWindow(BrowserServices services, QString url,
                                                          CancellationToken token);
    static QCoro::Task<BrowserScriptResult> openNewTab(BrowserServices services,
                                                       std::optional<QString> windowID, QString url,
                                                       CancellationToken token);
    static QCoro::Task<BrowserScriptResult> selectWindow(BrowserServices services, QString windowID,
                                                         CancellationToken token);
    static QCoro::Task<BrowserScriptResult> selectWindowTab(BrowserServices services, QString windowID,
                                                            qint64 tabIndex, CancellationToken token);
    static QCoro::Task<BrowserScriptResult> closeWindow(BrowserServices services, QString windowID,
                                                        CancellationToken token);
    static QCoro::Task<BrowserScriptResult> closeTab(BrowserServices services, QString windowID,
                                                     qint64 tabIndex, CancellationToken token);
    static QCoro::Task<BrowserScriptResult> reloadTab(BrowserServices services, QString windowID,
                                                      qint64 tabIndex, CancellationToken token);
    static QCoro::Task<BrowserScriptResult> reloadActiveTab(BrowserServices services, QString windowID,
                                                            CancellationToken token);
    /// Activates Safari, presses its Shift-Command-N menu item and waits (ten polls 50 ms apart)
    /// for a window id that was not there before; that id is the one value. Takes no token: once
    /// started it runs to its end. Never throws.
    static QCoro::Task<BrowserScriptResult> openNewPrivateWindow(BrowserServices services);

    /// "operation", "apiCalled", "apiReturned", "target" and "verification" {"status"}.
    static RuleLoggerDetails logDetails(const QString& operation,
                                        const std::optional<BrowserScriptResult>& result,
                                        const QString& status);
    /// The "url" parameter; a resolution failure becomes "safari_url_resolution_failed".
    static QCoro::Task<ChromeResolvedURLRequest> resolveURLRequest(RuleActionContext context);
    /// The error of a failed osascript run: Safari's refusal of JavaScript from Apple events is
    /// named; anything else is `operation` + "_failed".
    static SafariActionError processFailure(const QString& operation, const RuleActionProcessResult* process,
                                            const std::exception* sourceError);

private:
    QCoro::Task<RuleActionExecutionResult> switchWindow(SafariActionOperation::Direction direction,
                                                        CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> openNewWindowAction(RuleActionContext context) const;
    QCoro::Task<RuleActionExecutionResult> getCurrentWindow(CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> closeCurrentWindow(CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> selectTab(SafariActionOperation::Direction direction,
                                                     CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> openNewTabAction(RuleActionContext context) const;
    QCoro::Task<RuleActionExecutionResult> closeOrReloadCurrentTab(bool close, CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> navigateCurrentTab(RuleActionContext context) const;
    QCoro::Task<RuleActionExecutionResult> getCurrentTab(CancellationToken token) const;
    QCoro::Task<RuleActionExecutionResult> runJavaScript(RuleActionContext context) const;
    QCoro::Task<RuleActionExecutionResult> openWindowAndTabManager(CancellationToken token) const;
    QCoro::Task<std::optional<RuleComponentValue>> resolveFrontWindowValue(QString expectedWindowID,
                                                                           CancellationToken token) const;

    RuleComponentKey m_key;
    SafariActionOperation m_operation;
    BrowserServices m_services;
    std::shared_ptr<RuleActionProcessRunner> m_processes;
    ChromeWindowPickerPresenter* m_picker = nullptr;
};

/// The accessibility attribute readers: the value of `attribute` of `element` when it is of the
/// kind asked for, else none (an empty list for the list reader).
std::optional<BrowserElement> copyAXElementAttribute(BrowserBridge& bridge, const QString& attribute,
                                                     BrowserElement element);
std::optional<QString> copyAXStringAttribute(BrowserBridge& bridge, const QString& attribute,
                                             BrowserElement element);
std::optional<double> copyAXNumberAttribute(BrowserBridge& bridge, const QString& attribute,
                                            BrowserElement element);
QList<BrowserElement> copyAXElementArrayAttribute(BrowserBridge& bridge, const QString& attribute,
                                                  BrowserElement element);

/// Finds Safari's Shift-Command-N menu item under the menu bar of process `processIdentifier`
/// (depth first, at most four levels below the bar) and presses it; answers the press's error
/// code, or kBrowserElementNoValue when there is no such item.
qint64 pressSafariNewPrivateWindowMenuItem(BrowserBridge& bridge, qint64 processIdentifier);

} // namespace mivo
