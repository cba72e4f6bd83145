#include "shared/private_folder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace mivo {

QString privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) {
        return runtime + QStringLiteral("/Mivo");
    }
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cache + QStringLiteral("/Mivo/clipboard");
}

bool makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return false;
    }
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

} // namespace mivo
