#pragma once

#include <QLatin1StringView>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mivo {

/// The stored texts of an option enumeration, declared once per enumeration by specialising
/// this template with `cases`, an array of (case, raw value) pairs in declaration order:
///
///     template <> struct RuleRawValues<RuleWindowTargetScope> {
///         static constexpr std::pair<RuleWindowTargetScope, const char*> cases[] = {...};
///     };
template <typename E> struct RuleRawValues;

/// The stored text of a case.
template <typename E> QString rawValue(E value) {
    for (const auto& [candidate, raw] : RuleRawValues<E>::cases) {
        if (candidate == value) {
            return QLatin1StringView(raw);
        }
    }
    return {};
}

/// The case whose stored text equals `text` exactly (case-sensitive, untrimmed); none for any
/// other text.
template <typename E> std::optional<E> fromRawValue(QStringView text) {
    for (const auto& [candidate, raw] : RuleRawValues<E>::cases) {
        if (text == QLatin1StringView(raw)) {
            return candidate;
        }
    }
    return std::nullopt;
}

/// Every case, in declaration order.
template <typename E> std::vector<E> allCases() {
    std::vector<E> result;
    for (const auto& [candidate, raw] : RuleRawValues<E>::cases) {
        result.push_back(candidate);
    }
    return result;
}

} // namespace mivo
