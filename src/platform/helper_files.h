#pragma once

#include "platform/rule_coded_error.h"

#include <QString>
#include <QStringList>

namespace mivo {

/// What Mivo ships beside its program: helper programs it starts, modules it loads, and data
/// files it reads or hands to other programs (the browser extension).
enum class HelperKind { program, module, data };

/// A helper that lies in none of the folders Mivo looks in, or a helper program found there that
/// is not executable. Code "helper_missing"; details {"helper": its file name, "searched": the
/// folders looked in, and "notExecutable": the file found, when one was}; the message names the
/// helper and the folders, or the file that cannot run.
class HelperMissingError final : public RuleCodedError {
public:
    HelperMissingError(const QString& name, const QStringList& searched, const QString& notExecutable = {});
};

/// The path of Mivo's own helper `name` (a file name: "mivo_tesseract_helper"), found relative
/// to the running program, so that an installed Mivo never depends on where it was built:
/// - installed, the application's program lies in <prefix>/libexec/mivo beside its helper
///   programs (the `mivo` command in <prefix>/bin executes it), its modules in
///   <prefix>/lib/mivo and its data in <prefix>/share/mivo (the folders of the build's
///   GNUInstallDirs; `name` may then be a path below that folder);
/// - in a build tree, every program lies two folders below the build's root
///   (libexec/mivo/mivo_application, tests/<folder>/…, bench/<folder>/…; the root holds
///   CMakeCache.txt), which holds the helpers in the same folders as a prefix.
/// The installed place comes first. A helper program must be executable. Looked up anew on every
/// call, so that a helper installed meanwhile is found; the first miss of each helper is said
/// once in the log, for the process. Any thread. Throws HelperMissingError.
QString helperFilePath(HelperKind kind, const QString& name);
/// The same for a program in `programFolder`, saying nothing in the log.
QString helperFilePath(HelperKind kind, const QString& name, const QString& programFolder);

/// An entry point of a loaded module, or why there is none.
struct ModuleEntryPoint {
    void* address = nullptr;
    /// The loader's reason (or the missing module's message) when `address` is null.
    QString failure;

    template <typename Function> Function as() const { return reinterpret_cast<Function>(address); }
};

/// Loads the module at `path` and finds `symbol` in it. The module stays loaded for the process,
/// so every later call is handed the same one. Any thread.
ModuleEntryPoint moduleEntryPoint(const QString& path, const char* symbol);
/// The same for Mivo's own module `name`, found with `helperFilePath`.
ModuleEntryPoint helperModuleEntryPoint(const QString& name, const char* symbol);

/// Takes the path of the `mivo` command that started this program out of the environment
/// (MIVO_COMMAND, set by the command right before it executes the application's program), so
/// that no child inherits it. Call first in `main`, before any thread starts.
void takeCommandPathFromEnvironment();
/// The `mivo` command a user or a script starts Mivo with (autostart entries, trigger
/// snippets): the command that started this program, else this program itself. Needs a
/// QCoreApplication for the latter. Main thread.
QString commandFilePath();

} // namespace mivo
