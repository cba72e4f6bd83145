#pragma once

#include <QString>

namespace mivo {

/// How a search for a user's regular expression in a text ended.
enum class RuleRegularExpressionMatch { matched, notMatched, invalidPattern, matchLimitReached };

/// Searches `pattern` anywhere in `text`, with Unicode character classes and no locale. The
/// search is bounded: a pattern that backtracks past kRuleRegularExpressionMatchLimit steps
/// (nested repetition on a text that almost matches) stops with `matchLimitReached` instead of
/// holding the thread for minutes.
RuleRegularExpressionMatch matchRegularExpression(const QString& text, const QString& pattern);

/// The backtracking budget of one search.
inline constexpr int kRuleRegularExpressionMatchLimit = 1'000'000;

} // namespace mivo
