#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace mivo {

namespace {

constexpr const char* kUsage =
    "Usage: mivo [link...]\n"
    "       mivo trigger --kind shell|python [--payload <JSON object>] [<parameter>]\n"
    "\n"
    "Starts Mivo, or hands the links (mivo://import/?url=...) to the Mivo already running.\n"
    "The trigger verb starts the rules whose script trigger matches the kind; see\n"
    "\"mivo trigger --help\".\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n";

bool isOneOf(const char* argument, const char* shortName, const char* longName) {
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

} // namespace

std::optional<int> runInformationOption(int argc, char* argv[], const char* version) {
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "trigger") == 0 && index == 1) {
            return std::nullopt;
        }
        if (isOneOf(argument, "-h", "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (isOneOf(argument, "-v", "--version")) {
            std::printf("mivo %s\n", version);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace mivo
