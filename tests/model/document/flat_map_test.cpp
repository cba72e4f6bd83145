#include "model/document/flat_map.h"
#include "model/document/rule_component_value.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mivo;

namespace {

using Map = FlatMap<QString, int>;
using Reference = std::map<QString, int>;
using Entries = std::vector<std::pair<QString, int>>;

Entries entriesOf(const Map& map) { return Entries(map.begin(), map.end()); }
Entries entriesOf(const Reference& map) { return Entries(map.begin(), map.end()); }

std::string text(const Entries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        out += key.toStdString() + '=' + std::to_string(value) + ' ';
    }
    return out;
}

} // namespace

// Every way of filling a map from unordered entries against std::map filled the same way.
TEST(FlatMapTest, ConstructionSortsAndKeepsTheFirstOfEqualKeys) {
    const Entries cases[] = {
        {},
        {{"b", 1}, {"a", 2}, {"c", 3}},
        {{"a", 1}, {"b", 2}, {"c", 3}},
        {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"b", 5}},
        {{"x", 1}, {"x", 2}},
        // UTF-16 unit order: upper before lower case, a surrogate pair before U+FF21.
        {{"a", 1},
         {"B", 2},
         {QString::fromUtf8("\xEF\xBC\xA1"), 3},
         {QString::fromUtf8("\xF0\x9F\x98\x80"), 4},
         {QString::fromUtf8("\xC3\xA9"), 5},
         {"", 6}},
    };
    for (const Entries& input : cases) {
        const Entries expected = entriesOf(Reference(input.begin(), input.end()));
        EXPECT_EQ(entriesOf(Map(input.begin(), input.end())), expected) << text(input);
        EXPECT_EQ(entriesOf(Map(input)), expected) << text(input);
        Map inserted;
        inserted.insert(input.begin(), input.end());
        EXPECT_EQ(entriesOf(inserted), expected) << text(input);
    }
    EXPECT_EQ(entriesOf(Map{{"b", 1}, {"a", 2}, {"b", 3}}), (Entries{{"a", 2}, {"b", 1}}));
}

// Each write, on a present and on a missing key (before, between and after the entries), with
// what it returns, as std::map does it.
TEST(FlatMapTest, WritesKeepOrReplaceAsStdMapDoes) {
    // What a write returns: the place of the entry it names and whether it added one.
    using Outcome = std::pair<int, bool>;
    struct Case {
        std::string name;
        std::function<Outcome(Map&)> flat;
        std::function<Outcome(Reference&)> reference;
    };
    const auto place = [](auto& map, auto at) {
        return int(std::distance(map.begin(), at));
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, const QString& key, auto operation) {
        cases.push_back({std::string(name) + ' ' + key.toStdString(), operation, operation});
    };
    for (const char* text : {"0", "a", "b", "c", "d"}) {
        const QString key = QString::fromLatin1(text);
        add("insert", key, [=](auto& map) {
            const auto [at, added] = map.insert({key, 9});
            return Outcome(place(map, at), added);
        });
        add("emplace", key, [=](auto& map) {
            const auto [at, added] = map.emplace(key, 9);
            return Outcome(place(map, at), added);
        });
        add("try_emplace", key, [=](auto& map) {
            const auto [at, added] = map.try_emplace(key, 9);
            return Outcome(place(map, at), added);
        });
        add("insert_or_assign", key, [=](auto& map) {
            const auto [at, added] = map.insert_or_assign(key, 9);
            return Outcome(place(map, at), added);
        });
        add("operator[]=", key, [=](auto& map) { return Outcome(map[key] = 9, true); });
        add("operator[]", key, [=](auto& map) { return Outcome(map[key], true); });
        add("erase(key)", key, [=](auto& map) { return Outcome(int(map.erase(key)), true); });
        add("erase(find)", key, [=](auto& map) {
            const auto found = map.find(key);
            return Outcome(found == map.end() ? -1 : place(map, map.erase(found)), true);
        });
    }
    const Entries start = {{"a", 1}, {"c", 3}};
    for (const Case& c : cases) {
        Map flat(start);
        Reference reference(start.begin(), start.end());
        EXPECT_EQ(c.flat(flat), c.reference(reference)) << c.name;
        EXPECT_EQ(entriesOf(flat), entriesOf(reference)) << c.name << ": " << text(entriesOf(reference));
    }
}

TEST(FlatMapTest, LookupsFindOnlyPresentKeys) {
    const Map map{{"b", 2}, {"d", 4}, {"a", 1}};
    struct Case {
        const char* key;
        std::optional<int> value;
    };
    const Case cases[] = {{"a", 1},
                          {"b", 2},
                          {"d", 4},
                          {"", std::nullopt},
                          {"c", std::nullopt},
                          {"e", std::nullopt},
                          {"A", std::nullopt},
                          {"bb", std::nullopt}};
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        const auto found = map.find(key);
        EXPECT_EQ(found != map.end(), c.value.has_value()) << c.key;
        EXPECT_EQ(map.contains(key), c.value.has_value()) << c.key;
        EXPECT_EQ(map.count(key), c.value ? 1u : 0u) << c.key;
        if (c.value) {
            EXPECT_EQ(found->second, *c.value) << c.key;
            EXPECT_EQ(map.at(key), *c.value) << c.key;
        } else {
            EXPECT_THROW((void)map.at(key), std::out_of_range) << c.key;
        }
    }
}

// A long run of mixed writes, as std::map takes them, so shifts in the middle and at both ends
// are all exercised.
TEST(FlatMapTest, MixedWritesMatchStdMap) {
    std::mt19937 random(7);
    Map flat;
    Reference reference;
    for (int step = 0; step < 4000; ++step) {
        const QString key = QString::number(random() % 64);
        const int value = step;
        switch (random() % 5) {
        case 0:
            EXPECT_EQ(flat.insert({key, value}).second, reference.insert({key, value}).second);
            break;
        case 1:
            EXPECT_EQ(flat.insert_or_assign(key, value).second,
                      reference.insert_or_assign(key, value).second);
            break;
        case 2:
            flat[key] += value;
            reference[key] += value;
            break;
        case 3:
            EXPECT_EQ(flat.erase(key), reference.erase(key));
            break;
        default:
            EXPECT_EQ(flat.try_emplace(key, value).second, reference.try_emplace(key, value).second);
            break;
        }
        ASSERT_EQ(entriesOf(flat), entriesOf(reference)) << "step " << step;
    }
    EXPECT_EQ(flat, Map(entriesOf(reference)));
}

TEST(FlatMapTest, DictionariesOfValuesCompareByEntries) {
    using Dictionary = RuleComponentValue::Dictionary;
    const Dictionary one{{"x", RuleComponentValue::integer(1)}, {"y", RuleComponentValue::null()}};
    EXPECT_EQ(one, (Dictionary{{"y", RuleComponentValue::null()}, {"x", RuleComponentValue::integer(1)}}));
    EXPECT_NE(one, (Dictionary{{"x", RuleComponentValue::integer(1)}}));
    EXPECT_NE(one, (Dictionary{{"x", RuleComponentValue::number(1)}, {"y", RuleComponentValue::null()}}));
    EXPECT_NE(one, (Dictionary{{"x", RuleComponentValue::integer(1)}, {"z", RuleComponentValue::null()}}));
}
