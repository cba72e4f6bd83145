#pragma once

#include "platform/settings.h"

#include <QSettings>

namespace mivo {

/// The user defaults in ~/.config/Mivo/Mivo.conf (QSettings, organisation and application
/// "Mivo"). QSettings announces nothing, so every write goes through Settings::setValue.
class FileSettings final : public Settings {
    Q_OBJECT
public:
    explicit FileSettings(QObject* parent = nullptr);
    /// For tests: a settings file of their own.
    FileSettings(const QString& fileName, QObject* parent);

    std::optional<QVariant> value(const QString& key) const override;

protected:
    void store(const QString& key, const QVariant& value) override { m_settings.setValue(key, value); }
    void erase(const QString& key) override { m_settings.remove(key); }

private:
    mutable QSettings m_settings;
};

} // namespace mivo
