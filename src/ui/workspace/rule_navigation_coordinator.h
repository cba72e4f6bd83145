#pragma once

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

namespace mivo {

class AppWindowLifecycleCoordinator;

/// The one way code outside the main window brings that window forward with a rule selected
/// (the run cards' "open rule"). The main window installs how it opens itself; a request made
/// before that waits and is honoured once it is installed. The workspace view selects the
/// requested rule (when the store holds it) and clears the request. Main thread.
class RuleNavigationCoordinator final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    /// `activate` raises the application's window above others; none does nothing.
    explicit RuleNavigationCoordinator(AppWindowLifecycleCoordinator& lifecycle, Action activate = {},
                                       QObject* parent = nullptr);

    const std::optional<QUuid>& requestedRuleID() const { return m_requestedRuleID; }
    void setRequestedRuleID(std::optional<QUuid> ruleID);

    /// Asks the main window to show the rule, opening the window.
    void openRule(const QUuid& ruleID);
    /// Replaces how the main window opens; honours a request already waiting.
    void setOpenMainWindow(Action openMainWindow);
    /// Clears the request when it is still for `ruleID` (a newer request stays).
    void clearRequest(const QUuid& ruleID);

signals:
    void requestedRuleIDChanged();

private:
    void bringMainWindowForward();

    AppWindowLifecycleCoordinator& m_lifecycle;
    Action m_activate;
    Action m_openMainWindow;
    std::optional<QUuid> m_requestedRuleID;
};

} // namespace mivo
