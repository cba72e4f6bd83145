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
class SettingsText;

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

/// Google Chrome's automation card: where Mivo's extension stands in the browser that serves the
/// Chrome components, as the browser's profiles say even while it is closed. Switched on (or
/// connected): a green check. Missing: a red cross, "Add Extension" (which starts the browser
/// and copies "chrome://extensions" for its address bar), the steps there, and the extension's
/// folder with its Copy button. Switched off: a red cross, "Turn It On" (the same start) and the
/// step. No browser: the components cannot work, and the card says what to install.
class BrowserAutomationCard final : public QWidget {
    Q_OBJECT
public:
    enum class Look { allowed, missing, off, unsupported };
    /// The page the steps happen on.
    static constexpr const char* kExtensionsPage = "chrome://extensions";
    struct State {
        /// The permission cache's state of `automationGoogleChrome`.
        RuleSystemPermissionStatus status = RuleSystemPermissionStatus::checking;
        /// The bridge's connection, for the browser's name and the extension's folder.
        BrowserConnection connection{};
        friend bool operator==(const State&, const State&) = default;
    };

    BrowserAutomationCard(State state, std::function<void()> addExtension, QWidget* parent = nullptr);

    /// The extension missing or switched off as the connection says; else as the other cards:
    /// only `allowed` is granted, a state not checked yet counts as missing.
    static Look lookOf(const State& state);

    const State& state() const { return m_state; }
    Look look() const { return m_look; }
    SettingsDetailRow* row() const { return m_row; }
    /// "Add Extension" or "Turn It On"; null unless the extension is missing or switched off.
    AutomationPrimaryButton* addExtensionButton() const { return m_button; }
    /// The extension's folder and its Copy button; null unless the extension is missing.
    SettingsText* folderText() const { return m_folder; }
    AutomationPrimaryButton* copyFolderButton() const { return m_copyButton; }
    QString statusSymbol() const;

private:
    State m_state;
    Look m_look;
    SettingsDetailRow* m_row;
    AutomationPrimaryButton* m_button = nullptr;
    SettingsText* m_folder = nullptr;
    AutomationPrimaryButton* m_copyButton = nullptr;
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
                            BrowserBridge* browsers = nullptr, std::function<void()> addBrowserExtension = {},
                            QWidget* parent = nullptr);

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
    BrowserBridge* m_browsers;
    std::function<void()> m_addBrowserExtension;
    QList<AppPermissionState> m_permissions;
    BrowserAutomationCard::State m_browserState;
    QWidget* m_cardColumn;
    QList<PermissionStatusCard*> m_cards;
    BrowserAutomationCard* m_browserCard = nullptr;
    QWidget* m_additional;
};

} // namespace mivo
