// The `mivo` command. `mivo trigger …` is answered here, without any toolkit; every
// other start executes the application's own program (`mivo_application`, in Mivo's folder of
// helper programs) in this process, with the same arguments, so that its process id and what
// the caller sees stay those of `mivo`.

#include "app/launcher/trigger_verb.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// This program's path, as the kernel reports it.
std::string programPath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

/// The folder this program lies in.
std::string programFolder() {
    const std::string path = programPath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// The canonical path of `folder`/`name` when that is an executable file; empty otherwise.
std::string executableIn(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    char resolved[PATH_MAX];
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0 ||
        ::realpath(path.c_str(), resolved) == nullptr) {
        return {};
    }
    return resolved;
}

/// The application's program, where helper programs lie (as `helperFilePath` finds them):
/// installed, in <prefix>/libexec/mivo beside <prefix>/bin; in a build tree, whose programs lie
/// two folders below its root (which holds CMakeCache.txt), in <root>/libexec/mivo. `searched`
/// names the folders looked in.
std::string applicationProgram(std::string& searched) {
    const std::string folder = programFolder();
    const std::string installed = folder + "/" MIVO_INSTALLED_HELPER_PROGRAMS;
    searched = installed;
    if (std::string found = executableIn(installed, MIVO_APPLICATION_PROGRAM); !found.empty()) {
        return found;
    }
    const std::string buildRoot = folder + "/../..";
    struct stat cache {};
    if (::stat((buildRoot + "/CMakeCache.txt").c_str(), &cache) == 0) {
        const std::string built = buildRoot + "/" MIVO_HELPER_PROGRAMS;
        searched += " and " + built;
        return executableIn(built, MIVO_APPLICATION_PROGRAM);
    }
    return {};
}

} // namespace

int main(int argc, char* argv[]) {
    if (mivo::namesTriggerVerb(argc, argv)) {
        return mivo::runTriggerVerb(argc, argv);
    }
    std::string searched;
    const std::string program = applicationProgram(searched);
    if (program.empty()) {
        std::fprintf(stderr, "Mivo's program \u201c%s\u201d is missing from %s.\n", MIVO_APPLICATION_PROGRAM,
                     searched.c_str());
        return 1;
    }
    // The application names this command (autostart entries, trigger snippets) by the path in
    // MIVO_COMMAND, which it takes out of its environment again at once.
    ::setenv("MIVO_COMMAND", programPath().c_str(), 1);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Mivo could not start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
