#include "engine/conditions/rule_regular_expression_match.h"

#include <QRegularExpression>

namespace mivo {

RuleRegularExpressionMatch matchRegularExpression(const QString& text, const QString& pattern) {
    // Qt has no match-limit setting, but the pattern may lower PCRE2's own limit at its start.
    // A search that reaches it comes back as an invalid match; an ordinary miss stays valid.
    const QRegularExpression expression(
        QStringLiteral("(*LIMIT_MATCH=%1)").arg(kRuleRegularExpressionMatchLimit) + pattern,
        QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid()) {
        return RuleRegularExpressionMatch::invalidPattern;
    }
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.isValid()) {
        return RuleRegularExpressionMatch::matchLimitReached;
    }
    return match.hasMatch() ? RuleRegularExpressionMatch::matched : RuleRegularExpressionMatch::notMatched;
}

} // namespace mivo
