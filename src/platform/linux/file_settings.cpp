#include "platform/linux/file_settings.h"

namespace mivo {

FileSettings::FileSettings(QObject* parent)
    : Settings(parent)
    , m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Mivo"),
                 QStringLiteral("Mivo")) {}

FileSettings::FileSettings(const QString& fileName, QObject* parent)
    : Settings(parent)
    , m_settings(fileName, QSettings::IniFormat) {}

std::optional<QVariant> FileSettings::value(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    return m_settings.value(key);
}

} // namespace mivo
