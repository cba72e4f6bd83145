#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace mivo {

/// A map kept as one vector of entries sorted by key: the part of std::map's interface that
/// the model's dictionaries use, without a node allocation per entry. A rules file holds a
/// dictionary in nearly every component, most of a few entries, and decoding it spent more on
/// the nodes than on the values.
///
/// Iteration is in key order, as std::map's. Unlike std::map, any insertion or erasure moves
/// entries: it invalidates every iterator, pointer and reference into the map. The key of an
/// entry reached through a mutable iterator must not be changed.
///
/// Duplicates are resolved as std::map resolves them: the range and initializer-list
/// constructors, `insert`, `emplace` and `try_emplace` keep the entry already there (of
/// duplicates in one range, the first); `operator[]` and `insert_or_assign` replace its value.
template <typename Key, typename Value, typename Compare = std::less<Key>> class FlatMap final {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using Entries = std::vector<value_type>;
    using size_type = typename Entries::size_type;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries)
        : m_entries(entries) {
        normalise();
    }
    template <typename InputIterator>
    FlatMap(InputIterator first, InputIterator last)
        : m_entries(first, last) {
        normalise();
    }
    /// Takes entries in any order: sorted once, of equal keys the first kept. Entries already
    /// in ascending order with no duplicates (as a decoder reads them) are only checked.
    explicit FlatMap(Entries entries)
        : m_entries(std::move(entries)) {
        normalise();
    }

    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    const_iterator cbegin() const noexcept { return m_entries.cbegin(); }
    const_iterator cend() const noexcept { return m_entries.cend(); }

    bool empty() const noexcept { return m_entries.empty(); }
    size_type size() const noexcept { return m_entries.size(); }
    void clear() noexcept { m_entries.clear(); }
    void reserve(size_type count) { m_entries.reserve(count); }

    iterator find(const Key& key) { return begin() + (std::as_const(*this).find(key) - cbegin()); }
    const_iterator find(const Key& key) const {
        const const_iterator at = lowerBound(key);
        return at != end() && !m_less(key, at->first) ? at : end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    size_type count(const Key& key) const { return contains(key) ? 1 : 0; }

    /// Throws std::out_of_range for a missing key.
    Value& at(const Key& key) { return const_cast<Value&>(std::as_const(*this).at(key)); }
    const Value& at(const Key& key) const {
        const const_iterator found = find(key);
        if (found == end()) {
            throw std::out_of_range("FlatMap::at: no such key");
        }
        return found->second;
    }

    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    Value& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

    std::pair<iterator, bool> insert(const value_type& entry) {
        return try_emplace(entry.first, entry.second);
    }
    std::pair<iterator, bool> insert(value_type&& entry) {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    template <typename InputIterator> void insert(InputIterator first, InputIterator last) {
        for (; first != last; ++first) {
            insert(*first);
        }
    }
    void insert(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }

    template <typename... Args> std::pair<iterator, bool> emplace(Args&&... args) {
        return insert(value_type(std::forward<Args>(args)...));
    }

    template <typename... Args> std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
        return tryEmplace(key, std::forward<Args>(args)...);
    }
    template <typename... Args> std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) {
        return tryEmplace(std::move(key), std::forward<Args>(args)...);
    }

    template <typename M> std::pair<iterator, bool> insert_or_assign(const Key& key, M&& value) {
        return insertOrAssign(key, std::forward<M>(value));
    }
    template <typename M> std::pair<iterator, bool> insert_or_assign(Key&& key, M&& value) {
        return insertOrAssign(std::move(key), std::forward<M>(value));
    }

    iterator erase(const_iterator at) { return m_entries.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return m_entries.erase(first, last); }
    size_type erase(const Key& key) {
        const const_iterator found = find(key);
        if (found == end()) {
            return 0;
        }
        m_entries.erase(found);
        return 1;
    }

    void swap(FlatMap& other) noexcept { m_entries.swap(other.m_entries); }

    friend bool operator==(const FlatMap& left, const FlatMap& right) {
        return left.m_entries == right.m_entries;
    }

private:
    // Entries in order are appended (the usual way a map is filled), so the last is tried first.
    iterator lowerBound(const Key& key) {
        if (m_entries.empty() || m_less(m_entries.back().first, key)) {
            return m_entries.end();
        }
        return std::lower_bound(
            m_entries.begin(), m_entries.end(), key,
            [this](const value_type& entry, const Key& wanted) { return m_less(entry.first, wanted); });
    }
    const_iterator lowerBound(const Key& key) const { return const_cast<FlatMap*>(this)->lowerBound(key); }

    template <typename K, typename... Args> std::pair<iterator, bool> tryEmplace(K&& key, Args&&... args) {
        const iterator at = lowerBound(key);
        if (at != end() && !m_less(key, at->first)) {
            return {at, false};
        }
        return {m_entries.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                  std::forward_as_tuple(std::forward<Args>(args)...)),
                true};
    }

    template <typename K, typename M> std::pair<iterator, bool> insertOrAssign(K&& key, M&& value) {
        const iterator at = lowerBound(key);
        if (at != end() && !m_less(key, at->first)) {
            at->second = std::forward<M>(value);
            return {at, false};
        }
        return {m_entries.emplace(at, std::forward<K>(key), std::forward<M>(value)), true};
    }

    void normalise() {
        const auto before = [this](const value_type& left, const value_type& right) {
            return m_less(left.first, right.first);
        };
        const auto strictlyAscending = [&] {
            return std::adjacent_find(m_entries.begin(), m_entries.end(),
                                      [&](const auto& left, const auto& right) {
                                          return !before(left, right);
                                      }) == m_entries.end();
        };
        if (strictlyAscending()) {
            return;
        }
        // Stable, so the first of equal keys stays in front and unique keeps it.
        std::stable_sort(m_entries.begin(), m_entries.end(), before);
        m_entries.erase(
            std::unique(m_entries.begin(), m_entries.end(),
                        [&](const auto& left, const auto& right) { return !before(left, right); }),
            m_entries.end());
    }

    Entries m_entries;
    [[no_unique_address]] Compare m_less;
};

} // namespace mivo
