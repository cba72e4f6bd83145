#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QUuid>
#include <cstring>
#include <functional>

namespace mivo {

/// A QUuid as the key of a hash table: the key of every table of rule, node, instance, run or
/// group identifiers (`UuidHash`, `UuidSet`, `std::unordered_map<UuidKey, T>`). The build refuses
/// a QHash, QSet or QMultiHash keyed by QUuid itself in src/ (cmake/CheckLayerIncludes.cmake).
///
/// Qt's own qHash(QUuid) folds the 16 bytes into 32 bits by XOR, so identifiers that differ in a
/// few digits, as a script or a generator writes them (a counter in the first eight digits), land
/// in a few runs of neighbouring buckets and every look-up walks them: a start on 40,000 such
/// rules went quadratic. This one mixes both 64-bit halves with the table's seed through a strong
/// finalizer, so any identifiers spread as random ones do. Equality and order are QUuid's; a
/// UuidKey converts from a QUuid implicitly and is one wherever a QUuid is taken (`it.key()`).
struct UuidKey : QUuid {
    constexpr UuidKey() noexcept = default;
    constexpr UuidKey(const QUuid& uuid) noexcept
        : QUuid(uuid) {}

    friend size_t qHash(const UuidKey& key, size_t seed = 0) noexcept {
        const quint64 first = (quint64(key.data1) << 32) | (quint64(key.data2) << 16) | key.data3;
        quint64 second = 0;
        std::memcpy(&second, key.data4, sizeof second);
        // Each step is a bijection of its input, so identifiers that differ in one half only
        // never share a full hash.
        return size_t(mix(mix(first ^ quint64(seed)) ^ second));
    }

private:
    /// MurmurHash3's 64-bit finalizer: every input bit reaches every output bit.
    static constexpr quint64 mix(quint64 value) noexcept {
        value ^= value >> 33;
        value *= 0xff51afd7ed558ccdULL;
        value ^= value >> 33;
        value *= 0xc4ceb9fe1a85ec53ULL;
        value ^= value >> 33;
        return value;
    }
};

template <typename T> using UuidHash = QHash<UuidKey, T>;
using UuidSet = QSet<UuidKey>;

} // namespace mivo

/// Seeded as Qt's tables are, so that a rules file cannot pick identifiers that share buckets.
template <> struct std::hash<mivo::UuidKey> {
    size_t operator()(const mivo::UuidKey& key) const noexcept { return qHash(key, QHashSeed::globalSeed()); }
};
