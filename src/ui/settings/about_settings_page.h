#pragma once

#include "ui/settings/settings_analytics.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace mivo {

class AutomationPrimaryButton;
class AutomationSecondaryButton;
class Settings;
class SettingsPageFrame;
class SettingsText;
class ToggleSwitch;
class RuleNodeEditorPopoverModifier;
class Updater;

/// The update settings under the About page's "Updates" button: automatic checks, automatic
/// downloads (only with automatic checks on) and "Check Now". Shown in the inline controls'
/// popover, which a click outside closes. A control that cannot be used is disabled and drawn
/// at half opacity, its label with it.
class UpdateSettingsPopover final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateSettingsPopover(QWidget* parent = nullptr);

    ToggleSwitch* checksSwitch() const { return m_checks; }
    ToggleSwitch* downloadsSwitch() const { return m_downloads; }
    QWidget* checksRow() const { return m_checksRow; }
    QWidget* downloadsRow() const { return m_downloadsRow; }
    QGraphicsOpacityEffect* downloadsOpacity() const { return m_downloadsOpacity; }
    AutomationPrimaryButton* checkNowButton() const { return m_checkNow; }

    /// Which controls can be used; `downloadsShown` dims the downloads row while checks are off.
    void setAvailability(bool checks, bool downloads, bool downloadsShown, bool checkNow);

signals:
    void checksToggled(bool on);
    void downloadsToggled(bool on);
    void checkNowClicked();

private:
    ToggleSwitch* m_checks;
    ToggleSwitch* m_downloads;
    QWidget* m_checksRow;
    QWidget* m_downloadsRow;
    QGraphicsOpacityEffect* m_checksOpacity;
    QGraphicsOpacityEffect* m_downloadsOpacity;
    AutomationPrimaryButton* m_checkNow;
    QGraphicsOpacityEffect* m_checkNowFade = nullptr;
};

/// The About page: icon, name, description, version and the update settings. The updater's
/// settings are the truth: the popover's mirrors are read again at each press of "Updates"
/// and written through by the switches. Without a supported updater (Linux packages update
/// Mivo) the switches and "Check Now" are shown disabled and do nothing.
class AboutSettingsPage final : public QWidget {
    Q_OBJECT
public:
    /// The two stored settings that let updates install by themselves.
    static inline const QString kAutomaticallyInstallsUpdatesKey =
        QStringLiteral("automaticallyInstallsUpdates");
    static inline const QString kAllowsAutomaticUpdatesKey = QStringLiteral("allowsAutomaticUpdates");

    AboutSettingsPage(qreal topPadding, Updater& updater, Settings& settings, SettingsAnalytics analytics,
                      QIcon applicationIcon = {}, QWidget* parent = nullptr);

    /// "Version " and the application's version, or "Version unavailable".
    static QString versionText(const QString& applicationVersion);

    void setTopPadding(qreal topPadding);
    SettingsText* version() const { return m_version; }
    AutomationSecondaryButton* updatesButton() const { return m_updates; }
    bool isShowingUpdateSettings() const;
    UpdateSettingsPopover* popover() const { return m_popover; }
    bool automaticallyChecksForUpdates() const { return m_checks; }
    bool automaticallyDownloadsUpdates() const { return m_downloads; }

    void pressUpdates();
    void setAutomaticallyChecksForUpdates(bool on);
    void setAutomaticallyDownloadsUpdates(bool on);
    void checkNow();

private:
    void showMirrors();

    Updater& m_updater;
    Settings& m_settings;
    SettingsAnalytics m_analytics;
    SettingsPageFrame* m_frame;
    SettingsText* m_version;
    AutomationSecondaryButton* m_updates;
    UpdateSettingsPopover* m_popover = nullptr;
    RuleNodeEditorPopoverModifier* m_presentation = nullptr;
    bool m_checks = false;
    bool m_downloads = false;
};

} // namespace mivo
