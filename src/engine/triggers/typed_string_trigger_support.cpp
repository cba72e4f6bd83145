#include "engine/triggers/typed_string_trigger_support.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace mivo {

const RuleComponentKey& TypedStringTriggerSupport::componentKey() {
    static const RuleComponentKey key(TriggerKeys::inputTextTyped);
    return key;
}

TypedStringTriggerSupport::Target
TypedStringTriggerSupport::parseSubscription(const RuleComponentValue::Dictionary& values) {
    const auto target = typedStringTarget(values);
    if (const auto* problem = std::get_if<TypedStringTargetProblem>(&target)) {
        throw RuleTriggerReconcileFailure::configurationInvalid(
            componentKey(), *problem == TypedStringTargetProblem::unavailable
                                ? QStringLiteral("The typed-string target is unavailable.")
                                : QStringLiteral("The typed-string target is empty."));
    }
    const auto matchCase = typedStringMatchCase(values);
    if (!matchCase) {
        throw RuleTriggerReconcileFailure::configurationInvalid(
            componentKey(), QStringLiteral("The typed-string case mode is unsupported."));
    }
    return Target{std::get<QString>(target), *matchCase};
}

QString TypedStringTriggerSupport::subscriptionSignature(const QString& target, MatchCase matchCase) {
    return QStringLiteral("target:") + QString::fromLatin1(target.toUtf8().toBase64()) +
           QStringLiteral("&match-case:") + rawValue(matchCase);
}

std::optional<TypedStringTriggerSupport::Subscription>
TypedStringTriggerSupport::decodeSubscription(const QString& signature) {
    const QStringList pieces = signature.split(u'&');
    if (pieces.size() != 2 || !pieces[0].startsWith(u"target:") || !pieces[1].startsWith(u"match-case:")) {
        return std::nullopt;
    }
    const auto bytes =
        QByteArray::fromBase64Encoding(pieces[0].mid(7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 maps anything beyond Latin-1 to "?", which the strict decoder refuses.
    if (!bytes || pieces[0].mid(7).toLatin1().contains('?')) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError() || text.isEmpty()) {
        return std::nullopt;
    }
    const QString mode = pieces[1].mid(11);
    if (mode == u"exact") {
        return Subscription{text, text, MatchCase::exact};
    }
    if (mode == u"ignore") {
        return Subscription{text, text.toLower(), MatchCase::ignore};
    }
    return std::nullopt;
}

namespace {

/// The start of every character of `text`, and its end.
std::vector<qsizetype> characterBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries{0};
    if (text.isEmpty()) {
        return boundaries;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        boundaries.push_back(next);
    }
    return boundaries;
}

bool endsWithWholeCharacters(const QString& text, const QString& suffix) {
    if (suffix.isEmpty() || !text.endsWith(suffix)) {
        return false;
    }
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    return std::binary_search(boundaries.begin(), boundaries.end(), text.size() - suffix.size());
}

} // namespace

std::vector<TypedStringTriggerSupport::Match>
TypedStringTriggerSupport::longestMatches(const QString& typed, const Subscriptions& subscriptions) {
    std::vector<Match> candidates;
    if (typed.isEmpty()) {
        return candidates;
    }
    // Canonically equivalent texts have one composed form.
    const QString composed = typed.normalized(QString::NormalizationForm_C);
    const QString lowered = typed.toLower().normalized(QString::NormalizationForm_C);
    qsizetype longest = 0;
    std::vector<qsizetype> lengths;
    for (const auto& [key, subscription] : subscriptions) {
        const QString& buffer = subscription.matchCase == MatchCase::ignore ? lowered : composed;
        if (endsWithWholeCharacters(buffer,
                                    subscription.normalizedTarget.normalized(QString::NormalizationForm_C))) {
            candidates.push_back(Match{key, subscription.targetString});
            lengths.push_back(characterCount(subscription.targetString));
            longest = std::max(longest, lengths.back());
        }
    }
    std::vector<Match> matches;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        if (lengths[index] == longest) {
            matches.push_back(std::move(candidates[index]));
        }
    }
    return matches;
}

RuleComponentValue::Dictionary TypedStringTriggerSupport::payload(const QString& targetString,
                                                                  const QString& recentTypedText) {
    return {{QStringLiteral("typedString"), RuleComponentValue::string(recentTypedText)},
            {QStringLiteral("matchedString"), RuleComponentValue::string(targetString)}};
}

bool TypedStringTriggerSupport::isTypedCharacter(QStringView character) {
    for (const char32_t point : character.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        if (category != QChar::Other_Control && category != QChar::Other_Format) {
            return true;
        }
    }
    return false;
}

QStringList TypedStringTriggerSupport::characters(QStringView text) {
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    QStringList result;
    for (std::size_t index = 1; index < boundaries.size(); ++index) {
        result.append(text.mid(boundaries[index - 1], boundaries[index] - boundaries[index - 1]).toString());
    }
    return result;
}

qsizetype TypedStringTriggerSupport::characterCount(QStringView text) {
    return static_cast<qsizetype>(characterBoundaries(text).size()) - 1;
}

QString TypedStringTriggerSupport::lastCharacters(const QString& text, qsizetype count) {
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const auto available = static_cast<qsizetype>(boundaries.size()) - 1;
    if (available <= count) {
        return text;
    }
    return count <= 0 ? QString() : text.mid(boundaries[static_cast<std::size_t>(available - count)]);
}

QString TypedStringTriggerSupport::droppingLastCharacters(const QString& text, qsizetype count) {
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const auto available = static_cast<qsizetype>(boundaries.size()) - 1;
    if (count >= available) {
        return QString();
    }
    return count <= 0 ? text : text.left(boundaries[static_cast<std::size_t>(available - count)]);
}

} // namespace mivo
