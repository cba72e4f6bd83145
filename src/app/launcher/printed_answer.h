#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mivo {

/// Prints `text` on standard output and gives the exit code of a command that only prints it
/// ("--help", "--version"): 0 once all of it was written, 1 with "<program>: write error: <cause>"
/// on standard error when it could not be (a full disk, a closed output), as GNU's programs do.
inline int printAnswer(const char* text, const char* program) {
    errno = 0;
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) {
        return 0;
    }
    const int cause = errno;
    std::fprintf(stderr, "%s: write error%s%s\n", program, cause != 0 ? ": " : "",
                 cause != 0 ? std::strerror(cause) : "");
    return 1;
}

} // namespace mivo
