#include "engine/triggers/typed_string_trigger_support.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"

#include <QByteArray>
#include <QStringDecoder>

namespace mivo {

const RuleComponentKey& TypedStringTriggerSupport::componentKey() {
    static const RuleComponentKey key(QStringLiteral("trigger.input.text-typed"));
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

} // namespace mivo
