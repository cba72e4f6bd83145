#pragma once

#include "platform/settings.h"

#include <QSettings>

namespace mivo {

/// The user defaults in ~/.config/Mivo/Mivo.conf (QSettings, organisation and application
/// "Mivo"). QSettings announces nothing, so every write goes through Settings::setValue.
///
/// The file (0600) and its folder (0700) are private to the user, as the rules are: defaults
/// hold texts and paths of the user's. Made so when the settings are opened, before QSettings
/// writes anything; QSettings replaces the file through QSaveFile, which gives the new file
/// the permissions of the one it replaces. The same holds for Qt's own user settings
/// ("QtProject.conf"), where Qt's file dialogs keep the paths they showed.
class FileSettings final : public Settings {
    Q_OBJECT
public:
    explicit FileSettings(QObject* parent = nullptr);
    /// For tests: a settings file of their own.
    FileSettings(const QString& fileName, QObject* parent);

    std::optional<QVariant> value(const QString& key) const override;

    /// Makes Qt's own user settings file owner-only (created so when missing), so that what
    /// Qt's file dialogs write there on closing stays the user's. The default constructor
    /// does it; blocking, like opening the settings.
    static void restrictQtDialogStateToOwner();

protected:
    void store(const QString& key, const QVariant& value) override { m_settings.setValue(key, value); }
    void erase(const QString& key) override { m_settings.remove(key); }

private:
    void restrictFileToOwner();

    mutable QSettings m_settings;
};

} // namespace mivo
