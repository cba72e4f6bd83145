#include "platform/linux/file_settings.h"

#include "platform/file_access.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileSettings, "mivo.platform.settings")

namespace mivo {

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

/// Why the settings file at `path` may be neither read nor written; empty while it is a
/// regular file (where its links lead) of at most `limit` bytes, or while nothing stands there
/// (the first write makes it). Nothing here waits: no device is opened, and the open that
/// tells whether the file may be read does not wait for a named pipe's writer.
QString refusal(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) != 0) {
        const int error = errno;
        struct stat link;
        if (error == ENOENT && ::lstat(name.constData(), &link) != 0) {
            return {};
        }
        return QStringLiteral("Could not read \"%1\": %2.").arg(path, qt_error_string(error));
    }
    if (S_ISREG(status.st_mode)) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return QStringLiteral("Could not read \"%1\": %2.").arg(path, qt_error_string(errno));
        }
        // Judged on the item opened, should another have taken the place of the one looked at.
        const int error = ::fstat(fd, &status) == 0 ? 0 : errno;
        ::close(fd);
        if (error != 0) {
            return QStringLiteral("Could not read \"%1\": %2.").arg(path, qt_error_string(error));
        }
    }
    if (!S_ISREG(status.st_mode)) {
        return QStringLiteral("\"%1\" is %2, not a regular file, so it is not read.")
            .arg(path, fileItemKind(unsigned(status.st_mode)));
    }
    if (qint64(status.st_size) > limit) {
        return QStringLiteral("\"%1\" is larger than %2, the most that is read of it, so it is not read.")
            .arg(path, QLocale::c().formattedDataSize(limit, 0, QLocale::DataSizeIecFormat));
    }
    return {};
}

/// A file in the user's configuration folder, where QSettings keeps its user files.
QString userConfigurationFile(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name;
}

} // namespace

FileSettings::FileSettings(QObject* parent)
    : Settings(parent) {
    // The one file: QSettings' own constructor for the organisation would read the files
    // beside it too (~/.config/Mivo.conf, /etc/xdg), each with a read that waits.
    open(userConfigurationFile(QStringLiteral("Mivo/Mivo.conf")));
    restrictQtDialogStateToOwner();
}

FileSettings::FileSettings(const QString& fileName, QObject* parent)
    : Settings(parent) {
    open(fileName);
}

void FileSettings::open(const QString& fileName) {
    m_fileName = fileName;
    // Only the folder QSettings keeps the file in: the folders above it are the user's.
    restrictSettingsFile(fileName, true);
    m_problem = refusal(fileName, kMostFileBytes);
    if (!m_problem.isEmpty()) {
        qCWarning(lcFileSettings).noquote()
            << "The settings are not read:" << m_problem << "The defaults are used; changes are not saved.";
        return;
    }
    // A child too, so that it goes with this object to another thread.
    m_file = std::make_unique<QSettings>(fileName, QSettings::IniFormat, this);
}

bool FileSettings::keepsFile() {
    if (!m_file) {
        return false;
    }
    QString problem = refusal(m_fileName, kMostFileBytes);
    if (problem.isEmpty()) {
        return true;
    }
    // Nothing waits to be written (each write is saved at once), so the file is let go as it is.
    const QStringList keys = m_file->allKeys();
    for (const QString& key : keys) {
        m_memory.insert(key, m_file->value(key));
    }
    m_file.reset();
    m_problem = std::move(problem);
    qCWarning(lcFileSettings).noquote()
        << "The settings are no longer saved:" << m_problem << "Changes are kept until Mivo quits.";
    return false;
}

void FileSettings::store(const QString& key, const QVariant& value) {
    if (!keepsFile()) {
        m_memory.insert(key, value);
        return;
    }
    m_file->setValue(key, value);
    // Written at once, right after the check above, rather than on a later turn.
    m_file->sync();
}

void FileSettings::erase(const QString& key) {
    if (!keepsFile()) {
        m_memory.remove(key);
        return;
    }
    m_file->remove(key);
    m_file->sync();
}

void FileSettings::restrictQtDialogStateToOwner() {
    // Qt's file dialogs keep their history and the folder last visited (the user's paths) in
    // Qt's own user settings, which sit in the user's config folder beside other programs'.
    restrictSettingsFile(userConfigurationFile(QStringLiteral("QtProject.conf")), false);
}

std::optional<QVariant> FileSettings::value(const QString& key) const {
    if (!m_file) {
        const auto found = m_memory.constFind(key);
        return found == m_memory.cend() ? std::nullopt : std::optional<QVariant>(*found);
    }
    if (!m_file->contains(key)) {
        return std::nullopt;
    }
    return m_file->value(key);
}

} // namespace mivo
