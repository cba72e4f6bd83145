#include "engine/triggers/rule_trigger_subscription_key.h"

#include "engine/configuration/rule_typed_configuration.h"
#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/typed_string_trigger_support.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/document/rule_change_signature.h"
#include "model/document/signature_text.h"
#include "model/json/json_writer.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mivo {

namespace {

using Dictionary = RuleComponentValue::Dictionary;

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;

bool isDecimalInteger(const QString& text) {
    qsizetype start = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    if (start == text.size()) {
        return false;
    }
    return std::all_of(text.cbegin() + start, text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<double> readDouble(const QString& text) {
    // QString::toDouble forgives surrounding white space; a token never carries any.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The time of day on `now`'s local day: a time skipped by a clock change becomes the first
// existing minute after it, a repeated one its first occurrence.
std::optional<QDateTime> timeOnDay(const QDateTime& now, int hour, int minute, int second) {
    const QTime time(hour, minute, second);
    if (!now.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QDate day = now.toLocalTime().date();
    QDateTime moment(day, time, Qt::LocalTime);
    if (!moment.isValid() || moment.time() != time) {
        moment = QDateTime();
        const QTime start(hour, minute);
        for (int step = 1; step <= 3 * 60 && start.addSecs(step * 60) > start; ++step) {
            const QTime candidate = start.addSecs(step * 60);
            const QDateTime later(day, candidate, Qt::LocalTime);
            if (later.isValid() && later.time() == candidate) {
                moment = later;
                break;
            }
        }
        if (!moment.isValid()) {
            return std::nullopt;
        }
    }
    const QDateTime hourEarlier = moment.addSecs(-3600);
    if (hourEarlier.toLocalTime().date() == day && hourEarlier.toLocalTime().time() == moment.time()) {
        moment = hourEarlier;
    }
    return moment;
}

std::optional<RuleComponentValue> decodedTime(const QString& rest, const QDateTime& now) {
    QList<int> numbers;
    for (const QString& piece : rest.split(u':', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok, 10);
        if (ok && isDecimalInteger(piece)) {
            numbers.append(number);
        }
    }
    if (numbers.size() != 3) {
        return std::nullopt;
    }
    const auto moment = timeOnDay(now, numbers[0], numbers[1], numbers[2]);
    return moment ? std::optional(RuleComponentValue::time(*moment)) : std::nullopt;
}

Dictionary decodedParameters(const QString& text, const QDateTime& now) {
    Dictionary result;
    for (const QString& part : splitSignatureText(text, u'&')) {
        const qsizetype equals = indexOfUnescaped(part, u'=');
        if (equals <= 0 || equals == part.size() - 1) {
            continue;
        }
        if (auto value = decodedSignatureToken(part.mid(equals + 1), now)) {
            result.insert_or_assign(unescapedSignatureText(part.left(equals)), std::move(*value));
        }
    }
    return result;
}

} // namespace

std::optional<RuleComponentValue> decodedSignatureToken(const QString& token, const QDateTime& now) {
    if (token.startsWith(u"s:")) {
        return RuleComponentValue::string(unescapedSignatureText(token.mid(2)).toLower());
    }
    if (token.startsWith(u"sl:")) {
        QStringList items;
        const QString rest = token.mid(3);
        if (!rest.isEmpty()) {
            for (const QString& piece : splitSignatureText(rest, u',')) {
                const QString item = unescapedSignatureText(piece).trimmed();
                if (!item.isEmpty()) {
                    items.append(item.toLower());
                }
            }
        }
        return RuleComponentValue::stringList(items);
    }
    if (token.startsWith(u"b:")) {
        return RuleComponentValue::boolean(token.mid(2) == u"true");
    }
    if (token.startsWith(u"i:")) {
        const QString rest = token.mid(2);
        bool ok = false;
        const qint64 value = rest.toLongLong(&ok, 10);
        return ok && isDecimalInteger(rest) ? std::optional(RuleComponentValue::integer(value))
                                            : std::nullopt;
    }
    if (token.startsWith(u"n:")) {
        const auto value = readDouble(token.mid(2));
        return value ? std::optional(RuleComponentValue::number(*value)) : std::nullopt;
    }
    if (token.startsWith(u"d:")) {
        const auto seconds = readDouble(token.mid(2));
        if (!seconds || std::abs(*seconds) > 1e14) {
            return std::nullopt;
        }
        return RuleComponentValue::date(QDateTime::fromMSecsSinceEpoch(
            kReferenceDateMSecs + qint64(std::llround(*seconds * 1000.0)), Qt::UTC));
    }
    if (token.startsWith(u"t:")) {
        return decodedTime(token.mid(2), now);
    }
    if (token == u"null") {
        return RuleComponentValue::null();
    }
    if (token.startsWith(u"dict:{") && token.endsWith(u'}')) {
        try {
            return RuleComponentValue::dictionary(decodedParameters(token.mid(6, token.size() - 7), now));
        } catch (const RuleCodedError&) {
            // Nested past the value depth limit: a signature never holds that.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

RuleTriggerSubscriptionKey RuleTriggerSubscriptionKey::make(const RuleComponentInstance& instance,
                                                            const RuleComponentCatalog& catalog) {
    const RuleComponentDefinition* supported =
        catalog.supportedDefinition(RuleComponentKind::trigger, instance);
    if (supported == nullptr) {
        throw RuleTriggerReconcileFailure::triggerDefinitionUnavailable(instance.key);
    }
    const RuleComponentDefinition& definition = *supported;
    const Dictionary values = catalog.applyingDefaultValues(definition, instance.configuration.values, false);
    const RuleTypedConfiguration typed = RuleTypedConfiguration::make(values, {}, definition.parameters);
    QString signature;
    if (definition.key.rawValue() == TypedStringTriggerSupport::componentKey().rawValue()) {
        const auto [target, matchCase] = TypedStringTriggerSupport::parseSubscription(typed.values);
        signature = TypedStringTriggerSupport::subscriptionSignature(target, matchCase);
    } else if (definition.key.rawValue() == FolderContentsChangedTriggerSupport::componentKey().rawValue()) {
        const auto [folder, change] = FolderContentsChangedTriggerSupport::parseSubscription(typed.values);
        signature = FolderContentsChangedTriggerSupport::subscriptionSignature(folder, change);
    } else {
        signature = generalSignature(definition, typed);
    }
    return RuleTriggerSubscriptionKey{instance.key, signature};
}

QString RuleTriggerSubscriptionKey::generalSignature(const RuleComponentDefinition& definition,
                                                     const RuleTypedConfiguration& typed) {
    QStringList ids;
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        ids.append(parameter.id);
    }
    std::sort(ids.begin(), ids.end(), codePointLess);
    QStringList parts;
    for (const QString& id : ids) {
        if (const RuleComponentValue* value = typed.value(id)) {
            parts.append(escapedSignatureText(id) + u'=' + mivo::signature(*value));
        }
    }
    return parts.join(u'&');
}

Dictionary RuleTriggerSubscriptionKey::configuredParameters(const QDateTime& now) const {
    return decodedParameters(signature, now);
}

std::optional<QString> RuleTriggerSubscriptionKey::hotkeyParameter(const QString& id) const {
    const Dictionary parameters = configuredParameters({});
    const auto found = parameters.find(id);
    const QString* text = found == parameters.end() ? nullptr : found->second.asString();
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<Dictionary> RuleTriggerSubscriptionKey::batteryParameter(const QString& id) const {
    const Dictionary parameters = configuredParameters({});
    const auto found = parameters.find(id);
    const Dictionary* map = found == parameters.end() ? nullptr : found->second.asDictionary();
    return map ? std::optional(*map) : std::nullopt;
}

QStringList RuleTriggerSubscriptionKey::clipboardParameter(const QString& id) const {
    const Dictionary parameters = configuredParameters({});
    const auto found = parameters.find(id);
    const QStringList* items = found == parameters.end() ? nullptr : found->second.asStringList();
    return items ? *items : QStringList();
}

RuleLoggerDetails RuleTriggerSubscriptionKey::logDetails(const QDateTime& now) const {
    RuleLoggerLoggedValue::Object parameters;
    for (const auto& [id, value] : configuredParameters(now)) {
        parameters.insert_or_assign(id, RuleLoggerLoggedValue::redacted(value));
    }
    return RuleLoggerDetails{
        {QStringLiteral("componentKey"), RuleLoggerLoggedValue::string(componentKey.rawValue())},
        {QStringLiteral("signatureUTF8ByteLength"),
         RuleLoggerLoggedValue::integer(signature.toUtf8().size())},
        {QStringLiteral("configuredParameters"), RuleLoggerLoggedValue::object(std::move(parameters))},
    };
}

QJsonObject RuleTriggerSubscriptionKey::toJson() const {
    return QJsonObject{{QStringLiteral("componentKey"), componentKey.toJson()},
                       {QStringLiteral("signature"), signature}};
}

bool operator<(const RuleTriggerSubscriptionKey& left, const RuleTriggerSubscriptionKey& right) {
    if (left.componentKey.rawValue() != right.componentKey.rawValue()) {
        return codePointLess(left.componentKey.rawValue(), right.componentKey.rawValue());
    }
    return codePointLess(left.signature, right.signature);
}

std::vector<RuleTriggerSubscriptionKey> sortedKeys(const RuleTriggerSubscriptionKeySet& keys) {
    std::vector<RuleTriggerSubscriptionKey> result(keys.cbegin(), keys.cend());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace mivo
