#pragma once

#include "platform/appearance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDBusServiceWatcher;

namespace mivo {

class GSettingsKey;

/// The appearance from the desktop portal's settings ("color-scheme" in "org.freedesktop.appearance"
/// is 1, prefer dark, followed through its SettingChanged signal, taken only from the portal
/// itself) wherever the portal answers for it, and otherwise from the setting requests write,
/// "color-scheme" of org.gnome.desktop.interface ('prefer-dark' is dark), read and watched
/// through a `gsettings monitor` child. An installed portal is not enough: xdg-desktop-portal
/// whose backend the bus cannot start (a window manager without a desktop's portal backend)
/// answers no Read at all, and a portal that did not answer leaves the appearance to that
/// setting, so a request's outcome is what it then holds. With neither the appearance is light.
class PortalAppearance final : public Appearance, protected QDBusContext {
    Q_OBJECT
public:
    /// Starts without a bus, light, until `attachBus`.
    explicit PortalAppearance(QObject* parent = nullptr);
    PortalAppearance(QDBusConnection bus, QObject* parent);
    ~PortalAppearance() override;

    /// Starts following the portal on `bus` (once; a later call is ignored).
    void attachBus(QDBusConnection bus);

    bool usesDarkAppearance() const override { return m_dark.load(); }
    /// "gsettings set org.gnome.desktop.interface color-scheme prefer-dark" (or "default").
    QString requestName(bool dark) const override;
    /// Writes the desktop's colour-scheme setting through `gsettings`: no gsettings is
    /// `unavailable`, a failed run (no schema, say) `refused` with its complaint.
    QCoro::Task<SystemRequestAnswer> requestDarkAppearance(bool dark, CancellationToken token) override;

    /// Whether a portal "color-scheme" value (possibly wrapped in variants) means dark.
    static bool colorSchemeIsDark(const QVariant& value);

private slots:
    void onSettingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    QCoro::Task<void> readColorScheme();
    void setDark(bool dark);
    /// A value the portal gave: the appearance while that portal runs.
    void takePortalValue(bool dark);

    std::optional<QDBusConnection> m_bus;
    QDBusServiceWatcher* m_ownerWatcher = nullptr;
    /// The portal's unique bus name; signals from anyone else are ignored.
    QString m_owner;
    std::atomic<bool> m_dark{false};
    quint64 m_changes = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QCoro::Task<void> m_reading;
    std::unique_ptr<GSettingsKey> m_desktopSetting;
    /// What the running portal answered; none until it answers for the setting.
    std::optional<bool> m_portalDark;
    /// What gsettings last read of the desktop's setting.
    std::optional<bool> m_desktopDark;
};

} // namespace mivo
