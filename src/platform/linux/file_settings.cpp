#include "platform/linux/file_settings.h"

#include "platform/file_access.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>

Q_LOGGING_CATEGORY(lcFileSettings, "mivo.platform.settings")

namespace mivo {

FileSettings::FileSettings(QObject* parent)
    : Settings(parent)
    , m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Mivo"),
                 QStringLiteral("Mivo")) {
    restrictFileToOwner();
    restrictQtDialogStateToOwner();
}

FileSettings::FileSettings(const QString& fileName, QObject* parent)
    : Settings(parent)
    , m_settings(fileName, QSettings::IniFormat) {
    restrictFileToOwner();
}

namespace {

/// Makes `file` owner-only (0600), created so when missing, before QSettings writes it; with
/// `folderToo`, its folder as well (0700).
void restrictSettingsFile(const QString& file, bool folderToo) {
    const auto report = [&](const char* step, int error) {
        if (error != 0) {
            qCWarning(lcFileSettings).noquote()
                << "Could not" << step << "the settings file" << file + ":" << qt_error_string(error);
        }
    };
    if (folderToo) {
        const QString folder = QFileInfo(file).absolutePath();
        // A folder linked elsewhere (as dotfile managers do) is the user's to keep as it is.
        if (const int error = makeOwnerOnlyFolder(folder); error != ELOOP) {
            report("make private the folder of", error);
        }
    } else if (!QFileInfo(file).absoluteDir().exists()) {
        return; // nothing of Qt's written yet; its folder is the user's to make
    }
    report("create", createFileIfMissing(file, FileAccess::ownerOnly));
    report("restrict", restrictToOwner(file));
}

} // namespace

void FileSettings::restrictFileToOwner() {
    // Only the folder QSettings keeps the file in: the folders above it are the user's.
    restrictSettingsFile(m_settings.fileName(), true);
}

void FileSettings::restrictQtDialogStateToOwner() {
    // Qt's file dialogs keep their history and the folder last visited (the user's paths) in
    // Qt's own user settings, which sit in the user's config folder beside other programs'.
    restrictSettingsFile(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
        false);
}

std::optional<QVariant> FileSettings::value(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    return m_settings.value(key);
}

} // namespace mivo
