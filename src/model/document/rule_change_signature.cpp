#include "model/document/rule_change_signature.h"

#include "model/document/signature_text.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QCryptographicHash>
#include <QTimeZone>
#include <algorithm>

namespace mivo {

namespace {

QString escaped(const QString& text) { return escapedSignatureText(text); }

// "\0" stands for a text that is present but empty, where an empty result would be
// ambiguous: an absent application field, or a list without that item.
QString escapedPresent(const QString& text) { return text.isEmpty() ? QStringLiteral("\\0") : escaped(text); }

QString escapedOptional(const std::optional<QString>& text) {
    return text ? escapedPresent(*text) : QString();
}

QString numberText(double value) {
    QString text = QString::fromLatin1(shortestDoubleText(value));
    const bool whole =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c == u'-'; });
    if (whole) {
        text += QStringLiteral(".0");
    }
    return text;
}

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;

} // namespace

QString signature(const RuleComponentValue& value) {
    using ValueType = RuleComponentValue::ValueType;
    switch (value.type()) {
    case ValueType::application: {
        const RuleApplicationReference& reference = *value.asApplication();
        return escapedOptional(reference.bundleIdentifier) + QLatin1Char('|') +
               escapedOptional(reference.path) + QLatin1Char('|') + escapedOptional(reference.name);
    }
    case ValueType::array: {
        QStringList items;
        for (const RuleComponentValue& element : *value.asArray()) {
            items.append(signature(element));
        }
        return QStringLiteral("arr:[") + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case ValueType::boolean:
        return *value.asBoolean() ? QStringLiteral("b:true") : QStringLiteral("b:false");
    case ValueType::integer:
        return QStringLiteral("i:") + QString::number(*value.asInteger());
    case ValueType::number:
        return QStringLiteral("n:") + numberText(*value.asNumber());
    case ValueType::string:
        return QStringLiteral("s:") + escaped(*value.asString());
    case ValueType::stringList: {
        QStringList items = *value.asStringList();
        std::sort(items.begin(), items.end(), codePointLess);
        for (QString& item : items) {
            item = escapedPresent(item);
        }
        return QStringLiteral("sl:") + items.join(QLatin1Char(','));
    }
    case ValueType::date: {
        const qint64 msecs = value.asDate()->toMSecsSinceEpoch() - kReferenceDateMSecs;
        return QStringLiteral("d:") + numberText(double(msecs) / 1000.0);
    }
    case ValueType::time: {
        // The time of day where the user is now; an instant that cannot be placed counts as 0.
        const QTime time = value.asTime()->toLocalTime().time();
        const bool valid = time.isValid();
        return QString::asprintf("t:%02d:%02d:%02d", valid ? time.hour() : 0, valid ? time.minute() : 0,
                                 valid ? time.second() : 0);
    }
    case ValueType::dictionary: {
        QStringList entries;
        for (const auto& [key, entry] : *value.asDictionary()) {
            entries.append(escaped(key) + QLatin1Char('=') + signature(entry));
        }
        std::sort(entries.begin(), entries.end(), codePointLess);
        return QStringLiteral("dict:{") + entries.join(QLatin1Char('&')) + QLatin1Char('}');
    }
    case ValueType::null:
        return QStringLiteral("null");
    }
    Q_UNREACHABLE();
}

QString instancesSignature(const std::vector<RuleComponentInstance>& instances) {
    QStringList texts;
    for (const RuleComponentInstance& instance : instances) {
        std::vector<const RuleComponentValue::Dictionary::value_type*> entries;
        for (const auto& entry : instance.configuration.values) {
            entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](auto a, auto b) { return codePointLess(a->first, b->first); });
        QStringList parameters;
        for (const auto* entry : entries) {
            parameters.append(escaped(entry->first) + QLatin1Char('=') + signature(entry->second));
        }
        texts.append(uuidText(instance.id) + QLatin1Char('=') + escaped(instance.key.rawValue()) +
                     QLatin1Char(':') + parameters.join(QLatin1Char('&')));
    }
    return texts.join(QLatin1Char(','));
}

QString childrenSignature(const std::vector<RuleNode>& nodes) {
    QStringList texts;
    for (const RuleNode& node : nodes) {
        texts.append(signature(node));
    }
    return texts.join(QLatin1Char(','));
}

QString signature(const RuleNode& node) {
    return QStringList{
        uuidText(node.id),
        storedString(node.kind),
        escaped(node.title),
        storedString(node.conditionMatchMode),
        instancesSignature(node.instances),
        QLatin1Char('[') + childrenSignature(node.children) + QLatin1Char(']'),
    }
        .join(QLatin1Char(':'));
}

QString signature(const AutomationRule& rule) {
    return QStringList{
        uuidText(rule.id),
        rule.isEnabled ? QStringLiteral("true") : QStringLiteral("false"),
        storedString(rule.startBehavior),
        storedString(rule.notificationBehavior),
        signature(rule.ruleData),
    }
        .join(QLatin1Char('|'));
}

QString triggerSignature(const AutomationRule& rule, bool isValid) {
    if (!rule.isEnabled) {
        return uuidText(rule.id) + QStringLiteral("|false");
    }
    return QStringList{
        uuidText(rule.id),
        QStringLiteral("true"),
        isValid ? QStringLiteral("true") : QStringLiteral("false"),
        instancesSignature(rule.ruleData.instances),
    }
        .join(QLatin1Char('|'));
}

QByteArray signatureDigest(const QString& signature) {
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(signature.utf16()),
                                                   signature.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256);
}

} // namespace mivo
