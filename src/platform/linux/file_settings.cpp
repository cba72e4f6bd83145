#include "platform/linux/file_settings.h"

#include "platform/file_access.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileSettings, "mivo.platform.settings")

namespace mivo {

FileSettings::FileSettings(QObject* parent)
    : Settings(parent)
    , m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Mivo"),
                 QStringLiteral("Mivo")) {
    restrictFileToOwner();
}

FileSettings::FileSettings(const QString& fileName, QObject* parent)
    : Settings(parent)
    , m_settings(fileName, QSettings::IniFormat) {
    restrictFileToOwner();
}

void FileSettings::restrictFileToOwner() {
    const QString file = m_settings.fileName();
    const auto report = [&](const char* step, int error) {
        if (error != 0) {
            qCWarning(lcFileSettings).noquote()
                << "Could not" << step << "the settings file" << file + ":" << qt_error_string(error);
        }
    };
    // Only the folder QSettings keeps the file in: the folders above it are the user's.
    const QString folder = QFileInfo(file).absolutePath();
    report("create the folder of", createFolderPath(folder, FileAccess::ownerOnly));
    report("restrict the folder of", restrictToOwner(folder));
    report("create", createFileIfMissing(file, FileAccess::ownerOnly));
    report("restrict", restrictToOwner(file));
}

std::optional<QVariant> FileSettings::value(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    return m_settings.value(key);
}

} // namespace mivo
