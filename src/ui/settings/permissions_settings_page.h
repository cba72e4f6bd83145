#pragma once

#include "shared/app_permission_state.h"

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

/// The Permissions page: the Screen Recording and Accessibility cards as the permission cache
/// reads them, then the card naming the further access single rules ask for. It re-reads the
/// states when the application becomes active and when the cache announces a change; it never
/// asks for a permission itself, its buttons call `openPermissionSettings`.
class PermissionsSettingsPage final : public QWidget {
    Q_OBJECT
public:
    PermissionsSettingsPage(RuleSystemPermissionCache& cache, NotificationHub& hub,
                            std::function<void(AppPermissionState::Kind)> openPermissionSettings,
                            QWidget* parent = nullptr);

    const QList<AppPermissionState>& permissions() const { return m_permissions; }
    const QList<PermissionStatusCard*>& statusCards() const { return m_cards; }
    QWidget* additionalAccessCard() const { return m_additional; }
    void refresh();

private:
    void buildCards();

    RuleSystemPermissionCache& m_cache;
    std::function<void(AppPermissionState::Kind)> m_openPermissionSettings;
    QList<AppPermissionState> m_permissions;
    QWidget* m_cardColumn;
    QList<PermissionStatusCard*> m_cards;
    QWidget* m_additional;
};

} // namespace mivo
