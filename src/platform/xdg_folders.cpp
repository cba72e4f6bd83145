#include "platform/xdg_folders.h"

#include <QDir>
#include <QFileInfo>

namespace mivo {

namespace {

std::optional<QString> absoluteVariable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value)) {
        return std::nullopt;
    }
    return QDir::cleanPath(value);
}

QString baseFolder(const char* name, QLatin1StringView defaultUnderHome) {
    return absoluteVariable(name).value_or(QDir::homePath() + u'/' + defaultUnderHome);
}

} // namespace

QString xdgDataHome() { return baseFolder("XDG_DATA_HOME", QLatin1StringView(".local/share")); }

QString xdgConfigHome() { return baseFolder("XDG_CONFIG_HOME", QLatin1StringView(".config")); }

QString xdgCacheHome() { return baseFolder("XDG_CACHE_HOME", QLatin1StringView(".cache")); }

std::optional<QString> xdgRuntimeDir() { return absoluteVariable("XDG_RUNTIME_DIR"); }

std::optional<QString> mivoSessionRuntimeFolder() {
    const std::optional<QString> runtime = xdgRuntimeDir();
    if (!runtime || !QFileInfo(*runtime).isDir()) {
        return std::nullopt;
    }
    return QDir::cleanPath(*runtime + QStringLiteral("/Mivo"));
}

QString mivoRuntimeFolder() {
    return mivoSessionRuntimeFolder().value_or(
        QDir::cleanPath(xdgCacheHome() + QStringLiteral("/Mivo/clipboard")));
}

} // namespace mivo
