#pragma once

#include "platform/browser_bridge.h"
#include "shared/app_permission_state.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace mivo {

class AutomationPrimaryButton;
class NotificationHub;
class RuleSystemPermissionCache;
class SettingsDetailRow;

/// One permission's card: a green check when granted, else a red cross and "Open System
/// Settings".
class PermissionStatusCard final : public QWidget {
    Q_OBJECT
public:
    PermissionStatusCard(AppPermissionState permission, std::function<void()> openSystemSettings,
                         QWidget* parent = nullptr);

    const AppPermissionState& permission() const { return m_permission; }
    SettingsDetailRow* row() const { return m_row; }
    /// Null while granted.
    AutomationPrimaryButton* openSettingsButton() const { return m_button; }
    /// "checkmark.circle.fill" or "xmark.circle.fill".
    QString statusSymbol() const;

private:
    AppPermissionState m_permission;
    SettingsDetailRow* m_row;
    AutomationPrimaryButton* m_button = nullptr;
};

/// Google Chrome's automation card: whether Mivo's extension answers in the browser that serves
/// the Chrome components. Allowed: a green check. Not yet: a red cross, "Add Extension" (which
/// starts the browser and shows the extension's folder) and the steps on the browser's
/// extensions page. No browser: the components cannot work, and the card says what to install.
class BrowserAutomationCard final : public QWidget {
    Q_OBJECT
public:
    enum class Look { allowed, missing, unsupported };
    struct State {
        /// The permission cache's state of `automationGoogleChrome`.
        RuleSystemPermissionStatus status = RuleSystemPermissionStatus::checking;
        /// The bridge's connection, for the browser's name and the extension's folder.
        BrowserConnection connection{};
        friend bool operator==(const State&, const State&) = default;
    };

    BrowserAutomationCard(State state, std::function<void()> addExtension, QWidget* parent = nullptr);

    /// As the other cards: only `allowed` is granted; a state not checked yet counts as missing.
    static Look lookOf(RuleSystemPermissionStatus status);

    const State& state() const { return m_state; }
    Look look() const { return m_look; }
    SettingsDetailRow* row() const { return m_row; }
    /// Null unless the extension is missing.
    AutomationPrimaryButton* addExtensionButton() const { return m_button; }
    QString statusSymbol() const;

private:
    State m_state;
    Look m_look;
    SettingsDetailRow* m_row;
    AutomationPrimaryButton* m_button = nullptr;
};

/// The Permissions page: the Screen Recording and Accessibility cards as the permission cache
/// reads them, Google Chrome's automation card, then the card naming the further access single
/// rules ask for. It re-reads the states when the application becomes active and when the cache
/// announces a change; it never asks for a permission itself, its buttons call
/// `openPermissionSettings` and `addBrowserExtension`.
class PermissionsSettingsPage final : public QWidget {
    Q_OBJECT
public:
    PermissionsSettingsPage(RuleSystemPermissionCache& cache, NotificationHub& hub,
                            std::function<void(AppPermissionState::Kind)> openPermissionSettings,
                            const BrowserBridge* browsers = nullptr,
                            std::function<void()> addBrowserExtension = {}, QWidget* parent = nullptr);

    const QList<AppPermissionState>& permissions() const { return m_permissions; }
    const QList<PermissionStatusCard*>& statusCards() const { return m_cards; }
    BrowserAutomationCard* browserCard() const { return m_browserCard; }
    QWidget* additionalAccessCard() const { return m_additional; }
    void refresh();

private:
    void buildCards();
    BrowserAutomationCard::State currentBrowserState();

    RuleSystemPermissionCache& m_cache;
    std::function<void(AppPermissionState::Kind)> m_openPermissionSettings;
    const BrowserBridge* m_browsers;
    std::function<void()> m_addBrowserExtension;
    QList<AppPermissionState> m_permissions;
    BrowserAutomationCard::State m_browserState;
    QWidget* m_cardColumn;
    QList<PermissionStatusCard*> m_cards;
    BrowserAutomationCard* m_browserCard = nullptr;
    QWidget* m_additional;
};

} // namespace mivo
