#pragma once

#include <csignal>
#include <spawn.h>

namespace mivo {

/// posix_spawn attributes that start a child with the default signal dispositions and an empty
/// signal mask, whatever this process ignores or blocks (it ignores SIGPIPE; worker threads
/// block signals). `extraFlags` adds to those flags (say POSIX_SPAWN_SETPGROUP, after which
/// `get()` takes the group).
class ChildSpawnAttributes {
public:
    explicit ChildSpawnAttributes(short extraFlags = 0) {
        posix_spawnattr_init(&m_attributes);
        sigset_t noSignals;
        sigemptyset(&noSignals);
        sigset_t allSignals;
        sigfillset(&allSignals);
        posix_spawnattr_setsigmask(&m_attributes, &noSignals);
        posix_spawnattr_setsigdefault(&m_attributes, &allSignals);
        posix_spawnattr_setflags(&m_attributes,
                                 short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
    }
    ~ChildSpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
    ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace mivo
