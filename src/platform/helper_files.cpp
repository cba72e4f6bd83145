#include "platform/helper_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>
#include <dlfcn.h>
#include <mutex>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcHelpers, "mivo.platform.helpers")

/// Where helpers of a kind lie: as seen from an installed program's folder, and under a build's
/// root (both set by the build: src/platform/CMakeLists.txt).
struct HelperFolders {
    const char* fromProgram;
    const char* fromRoot;
};

HelperFolders folders(HelperKind kind) {
    switch (kind) {
    case HelperKind::program:
        return HelperFolders{MIVO_INSTALLED_HELPER_PROGRAMS, MIVO_HELPER_PROGRAMS};
    case HelperKind::module:
        return HelperFolders{MIVO_INSTALLED_MODULES, MIVO_MODULES};
    case HelperKind::data:
        break;
    }
    return HelperFolders{MIVO_INSTALLED_DATA, MIVO_DATA};
}

/// The folder of the running program, read from the kernel rather than from QCoreApplication,
/// whose first reading of it is not safe to race with (helpers are looked up on worker threads).
const QString& programFolder() {
    static const QString folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return folder;
}

} // namespace

HelperMissingError::HelperMissingError(const QString& name, const QStringList& searched,
                                       const QString& notExecutable)
    : RuleCodedError(
          QStringLiteral("helper_missing"),
          notExecutable.isEmpty()
              ? QStringLiteral("The helper \u201c%1\u201d is missing from %2.")
                    .arg(name, searched.join(QStringLiteral(" and ")))
              : QStringLiteral("The helper \u201c%1\u201d at %2 is not executable.").arg(name, notExecutable),
          [&] {
              QJsonObject details{{QStringLiteral("helper"), name},
                                  {QStringLiteral("searched"), QJsonArray::fromStringList(searched)}};
              if (!notExecutable.isEmpty()) {
                  details.insert(QStringLiteral("notExecutable"), notExecutable);
              }
              return details;
          }()) {}

namespace {

QString& takenCommandPath() {
    static QString path;
    return path;
}

} // namespace

void takeCommandPathFromEnvironment() {
    takenCommandPath() = qEnvironmentVariable("MIVO_COMMAND");
    qunsetenv("MIVO_COMMAND");
}

QString commandFilePath() {
    const QString& taken = takenCommandPath();
    return taken.isEmpty() ? QCoreApplication::applicationFilePath() : taken;
}

ModuleEntryPoint moduleEntryPoint(const QString& path, const char* symbol) {
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void* address = module ? ::dlsym(module, symbol) : nullptr;
    if (address == nullptr) {
        const char* reason = ::dlerror();
        return ModuleEntryPoint{nullptr, reason ? QString::fromLocal8Bit(reason) : path};
    }
    return ModuleEntryPoint{address, {}};
}

ModuleEntryPoint helperModuleEntryPoint(const QString& name, const char* symbol) {
    QString path;
    try {
        path = helperFilePath(HelperKind::module, name);
    } catch (const HelperMissingError& missing) {
        return ModuleEntryPoint{nullptr, missing.message()};
    }
    return moduleEntryPoint(path, symbol);
}

QString helperFilePath(HelperKind kind, const QString& name) {
    try {
        return helperFilePath(kind, name, programFolder());
    } catch (const HelperMissingError& missing) {
        // Once for the process: every run that needs the helper fails with its sentence.
        static std::mutex lock;
        static QSet<QString> told;
        const std::lock_guard locked(lock);
        if (!told.contains(name)) {
            told.insert(name);
            qCWarning(lcHelpers).noquote() << missing.message();
        }
        throw;
    }
}

QString helperFilePath(HelperKind kind, const QString& name, const QString& programFolder) {
    const HelperFolders relative = folders(kind);
    const QDir program(programFolder);
    QStringList searched{QDir::cleanPath(program.filePath(QString::fromUtf8(relative.fromProgram)))};
    const QDir buildRoot(QDir::cleanPath(program.filePath(QStringLiteral("../.."))));
    if (buildRoot.exists(QStringLiteral("CMakeCache.txt"))) {
        const QString built = QDir::cleanPath(buildRoot.filePath(QString::fromUtf8(relative.fromRoot)));
        if (!searched.contains(built)) {
            searched.append(built);
        }
    }
    QString notExecutable;
    for (const QString& folder : searched) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (!file.isFile()) {
            continue;
        }
        if (kind != HelperKind::program || file.isExecutable()) {
            return file.filePath();
        }
        if (notExecutable.isEmpty()) {
            notExecutable = file.filePath();
        }
    }
    throw HelperMissingError(name, searched, notExecutable);
}

} // namespace mivo
