#include "model/presentation/condition_phrases.h"

#include "model/catalog/variable_resolution.h"
#include "model/schema/condition_phrases_basic.h"
#include "shared/localization.h"

#include <QTextBoundaryFinder>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

qsizetype firstCharacterLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return finder.toNextBoundary();
}

QString lowercasingFirstLetter(const QString& text) {
    const qsizetype end = firstCharacterLength(text);
    return text.left(end).toLower() + text.mid(end);
}

bool isDateOrTime(const RuleValueSchema* schema) {
    return schema && (schema->valueType == RuleValueType::date || schema->valueType == RuleValueType::time);
}

QString englishBooleanPhrase(const std::optional<QString>& key, bool state) {
    const auto pick = [state](const char16_t* whenTrue, const char16_t* whenFalse) {
        return QString::fromUtf16(state ? whenTrue : whenFalse);
    };
    if (!key) {
        return pick(u"true", u"false");
    }
    const struct {
        const char16_t* key;
        const char16_t* whenTrue;
        const char16_t* whenFalse;
    } exact[] = {
        {u"common.weekend-or-weekday", u"the weekend", u"a weekday"},
        {u"common.network-is-connected", u"connected to a network", u"not connected to a network"},
        {u"common.vpn-is-active", u"active", u"inactive"},
        {u"common.battery-is-charging", u"charging", u"not charging"},
        {u"common.low-power-mode", u"on", u"off"},
    };
    for (const auto& entry : exact) {
        if (*key == QStringView(entry.key)) {
            return pick(entry.whenTrue, entry.whenFalse);
        }
    }
    const struct {
        const char16_t* suffix;
        const char16_t* whenTrue;
        const char16_t* whenFalse;
    } triggerOutputs[] = {
        {u".isCharging", u"charging", u"not charging"},
        {u".isLowPowerMode", u"on", u"off"},
        {u".isCharged", u"fully charged", u"not fully charged"},
        {u".isConnected", u"connected", u"not connected"},
        {u".isPaired", u"paired", u"not paired"},
    };
    if (key->startsWith(u"trigger."_s)) {
        for (const auto& entry : triggerOutputs) {
            if (key->endsWith(QStringView(entry.suffix))) {
                return pick(entry.whenTrue, entry.whenFalse);
            }
        }
    }
    return pick(u"true", u"false");
}

QString englishOperatorPhrase(RuleValueOperator op, bool dateOrTime) {
    using Op = RuleValueOperator;
    const auto phrase = [dateOrTime](const char16_t* plain, const char16_t* forDates) {
        return QString::fromUtf16(dateOrTime ? forDates : plain);
    };
    switch (op) {
    case Op::equals:
        return phrase(u"equals", u"is");
    case Op::notEquals:
        return phrase(u"does not equal", u"is not");
    case Op::isApplication:
        return u"is"_s;
    case Op::isNotApplication:
        return u"is not"_s;
    case Op::contains:
        return u"contains"_s;
    case Op::doesNotContain:
        return u"does not contain"_s;
    case Op::startsWith:
        return u"starts with"_s;
    case Op::endsWith:
        return u"ends with"_s;
    case Op::matchesRegex:
        return u"matches"_s;
    case Op::lessThan:
        return phrase(u"less than", u"before");
    case Op::lessThanOrEqual:
        return phrase(u"less than or equal to", u"at or before");
    case Op::greaterThan:
        return phrase(u"greater than", u"after");
    case Op::greaterThanOrEqual:
        return phrase(u"greater than or equal to", u"at or after");
    case Op::exists:
        return u"present"_s;
    case Op::isEmpty:
        return u"is empty"_s;
    case Op::isRunning:
        return u"is running"_s;
    case Op::isAnyOf:
        return u"is"_s;
    case Op::isTrue:
    case Op::isFalse:
        break;
    }
    return QString();
}

} // namespace

QString conditionSubjectFromTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        return u"The value"_s;
    }
    const struct {
        const char16_t* title;
        const char16_t* subject;
    } fixed[] = {
        {u"is weekend", u"It"},
        {u"current network status", u"The computer"},
        {u"frontmost application", u"The frontmost application"},
        {u"frontmost app name", u"The frontmost application"},
        {u"frontmost bundle id", u"The frontmost application's Bundle ID"},
        {u"current vpn status", u"A VPN connection"},
        {u"current charging state", u"The battery"},
        {u"current low power mode", u"Low Power Mode"},
        {u"is low power mode", u"Low Power Mode"},
        {u"is charging", u"The battery"},
        {u"is charged", u"The battery"},
    };
    const QString lowered = trimmed.toLower();
    for (const auto& entry : fixed) {
        if (lowered == QStringView(entry.title)) {
            return QString::fromUtf16(entry.subject);
        }
    }
    return u"The "_s + lowercasingFirstLetter(trimmed);
}

QString localizedVariableSubject(const QString& title, const std::optional<QString>& key,
                                 const std::optional<QString>& subject) {
    const QString english = subject ? *subject : conditionSubjectFromTitle(title.trimmed());
    if (key && !key->isEmpty()) {
        return localizedAppString(u"variable."_s + *key + u".subject"_s, english);
    }
    return english;
}

std::optional<QString> strippingCurrentPrefix(const QString& title, const RuleValueSchema& schema) {
    const RuleValueType type = schema.valueType;
    if (type != RuleValueType::integer && type != RuleValueType::number && type != RuleValueType::string) {
        return std::nullopt;
    }
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QString prefix = u"Current "_s;
    return trimmed.startsWith(prefix) ? trimmed.mid(prefix.size()) : trimmed;
}

QString localizedVariableSource(bool producerIsTrigger, const QString& producerTitle) {
    const PlaceholderArguments arguments{{u"producer"_s, producerTitle}};
    if (producerIsTrigger) {
        return localizedAppStringWithArguments(u"variable.source.trigger"_s,
                                               u"provided by the {producer} trigger"_s, arguments);
    }
    return localizedAppStringWithArguments(u"variable.source.action"_s, u"from {producer}"_s, arguments);
}

QString booleanConditionPhrase(const std::optional<QString>& variableKey, bool state) {
    const QString key =
        u"condition.boolean."_s + variableKey.value_or(u"default"_s) + (state ? u".true"_s : u".false"_s);
    return localizedAppString(key, englishBooleanPhrase(variableKey, state));
}

QString conditionPhraseKey(RuleValueOperator op, const std::optional<QString>& variableKey,
                           const RuleValueSchema* schema) {
    if (op == RuleValueOperator::isTrue || op == RuleValueOperator::isFalse) {
        return u"condition.boolean."_s + variableKey.value_or(u"default"_s) +
               (op == RuleValueOperator::isTrue ? u".true"_s : u".false"_s);
    }
    return u"condition.operator."_s + rawValue(op) + (isDateOrTime(schema) ? u".date-time"_s : QString());
}

QString localizedPhrase(std::optional<RuleValueOperator> op, const std::optional<QString>& variableKey,
                        const RuleValueSchema* schema) {
    if (!op) {
        return localizedAppString(u"condition.operator.choose"_s, u"Choose a condition option"_s);
    }
    if (*op == RuleValueOperator::isTrue || *op == RuleValueOperator::isFalse) {
        return booleanConditionPhrase(variableKey, *op == RuleValueOperator::isTrue);
    }
    return localizedAppString(conditionPhraseKey(*op, variableKey, schema),
                              englishOperatorPhrase(*op, isDateOrTime(schema)));
}

QString titleCased(const QString& text) {
    static const QStringList smallWords{u"a"_s,  u"an"_s, u"and"_s, u"at"_s, u"by"_s,  u"for"_s, u"from"_s,
                                        u"in"_s, u"of"_s, u"on"_s,  u"or"_s, u"the"_s, u"to"_s,  u"with"_s};
    QStringList pieces = text.split(u' ', Qt::KeepEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i == 0 || !smallWords.contains(pieces[i].toLower())) {
            pieces[i] = capitalizingFirstLetter(pieces[i]);
        }
    }
    return pieces.join(u' ');
}

QString unavailableVariableInlineSummary(const RuleVariableReference& reference) {
    const QString kind =
        reference.source == RuleVariableReference::Source::trigger ? u"trigger"_s : u"action"_s;
    return localizedAppStringWithBoldArguments(u"condition.unavailable-variable."_s + kind +
                                                   u".inline-summary"_s,
                                               u"Invalid Variable {variable} from a deleted "_s + kind + u'.',
                                               {{u"variable"_s, localizedVariableTitle(reference)}});
}

QString unavailableVariableIncompleteMessage(const RuleVariableReference& reference) {
    return localizedAppStringWithArguments(u"condition.unavailable-variable.incomplete"_s,
                                           u"Choose another variable or remove “{variable}”."_s,
                                           {{u"variable"_s, localizedVariableTitle(reference)}});
}

} // namespace mivo
