#include "app/command_line.h"

#include "app/launcher/printed_answer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace mivo {

namespace {

constexpr const char* kUsage =
    "Usage: mivo [--autostart] [mivo: link...]\n"
    "       mivo [options] trigger [parameter]\n"
    "\n"
    "Starts Mivo, or hands the links (mivo://import/?url=...) to the Mivo already running.\n"
    "The trigger verb starts the rules whose script trigger matches the kind; see\n"
    "\"mivo trigger --help\".\n"
    "\n"
    "Options:\n"
    "  --autostart    Start as the session's login item.\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n";

constexpr int kUsageError = 2;

bool isOneOf(const char* argument, const char* shortName, const char* longName) {
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

/// A link the import takes up; the scheme is read in any case, as the import reads it.
bool isMivoLink(const char* argument) { return ::strncasecmp(argument, "mivo:", 5) == 0; }

/// What is wrong with `argument`, then the usage, on standard error (GNU's convention).
int refuse(const char* argument, bool isOption) {
    if (isOption) {
        std::fprintf(stderr, "mivo: Unknown option \u201c%s\u201d.\n", argument);
    } else {
        std::fprintf(stderr, "mivo: \u201c%s\u201d is not a mivo: link.\n", argument);
    }
    std::fputs(kUsage, stderr);
    return kUsageError;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char* argv[], const char* version) {
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        const bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
        if (!isOption) {
            if (!isMivoLink(argument)) {
                return refuse(argument, false);
            }
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (isOneOf(argument, "-h", "--help")) {
            return printAnswer(kUsage, "mivo");
        } else if (isOneOf(argument, "-v", "--version")) {
            const std::string text = std::string("mivo ") + version + "\n";
            return printAnswer(text.c_str(), "mivo");
        } else if (std::strcmp(argument, "--autostart") != 0) {
            return refuse(argument, true);
        }
    }
    return std::nullopt;
}

} // namespace mivo
