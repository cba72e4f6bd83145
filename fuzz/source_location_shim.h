// Forced into every translation unit of the fuzz build. clang 14 with libstdc++ 12 has no
// std::source_location (libstdc++ needs __builtin_source_location, which clang gained in 15),
// so the header declares nothing there. This stand-in has the same interface and is built on
// the builtins clang 14 does have; it is never part of a normal build.
#pragma once

#include <version>

#if !defined(__cpp_lib_source_location)
#include <source_location>

namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             unsigned line = __builtin_LINE(),
                                             unsigned column = __builtin_COLUMN()) noexcept {
        source_location location;
        location.m_file = file;
        location.m_function = function;
        location.m_line = line;
        location.m_column = column;
        return location;
    }
    constexpr source_location() noexcept = default;
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return m_column; }

private:
    const char* m_file = "";
    const char* m_function = "";
    unsigned m_line = 0;
    unsigned m_column = 0;
};
} // namespace std
#endif
