#pragma once

#include <optional>
#include <utility>

namespace mivo {

/// A cache's contents together with the stamp of what they were made from (a language, a
/// generation counter, a locale name): the contents are kept while the stamp stays the same and
/// made afresh at the first look after it changed. Meant as a `thread_local`, so that lookups
/// take no lock; not thread-safe itself.
template <typename Stamp, typename Contents> class StampedCache final {
public:
    /// The contents made under `stamp`: when it differs from the stamp of the last look (or at
    /// the first), the old contents are dropped and replaced by `make()`.
    template <typename Make> Contents& under(const Stamp& stamp, Make&& make) {
        if (!m_stamp || !(*m_stamp == stamp)) {
            m_contents = std::forward<Make>(make)();
            m_stamp = stamp;
        }
        return m_contents;
    }
    /// As above, the contents made afresh empty.
    Contents& under(const Stamp& stamp) {
        return under(stamp, [] { return Contents{}; });
    }

private:
    std::optional<Stamp> m_stamp;
    Contents m_contents{};
};

} // namespace mivo
