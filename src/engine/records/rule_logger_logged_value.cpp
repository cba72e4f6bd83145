#include "engine/records/rule_logger_logged_value.h"

#include "model/document/rule_component_value.h"
#include "model/json/json_coding.h"
#include "model/json/json_writer.h"

#include <QCborValue>
#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace mivo {

namespace {

constexpr double kTwoToThe63 = 9223372036854775808.0;

using Object = RuleLoggerLoggedValue::Object;

RuleLoggerLoggedValue collectionSummary(const char* type, qsizetype count) {
    return RuleLoggerLoggedValue::object({
        {QStringLiteral("type"), RuleLoggerLoggedValue::string(QString::fromLatin1(type))},
        {QStringLiteral("count"), RuleLoggerLoggedValue::integer(count)},
    });
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

// Whether UTF-16 order (the map's) may differ from code-point order for this key: only units
// from the surrogates up compare differently.
bool mayOrderOtherwise(const QString& key) {
    return std::ranges::any_of(key, [](QChar c) { return c.unicode() >= 0xD800; });
}

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

QString isoDateText(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString timeOfDayText(const QDateTime& instant) {
    return instant.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

template <typename Case> RuleLoggerLoggedValue RuleLoggerLoggedValue::holding(Case payload) {
    RuleLoggerLoggedValue value;
    value.m_payload = std::move(payload);
    return value;
}

RuleLoggerLoggedValue RuleLoggerLoggedValue::string(QString text) { return holding(std::move(text)); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::boolean(bool flag) { return holding(flag); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::integer(qint64 number) { return holding(number); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::number(double number) { return holding(number); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::object(Object members) { return holding(std::move(members)); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::array(Array elements) { return holding(std::move(elements)); }

RuleLoggerLoggedValue RuleLoggerLoggedValue::make(const RuleComponentValue& value) {
    using Type = RuleComponentValue::ValueType;
    switch (value.type()) {
    case Type::application: {
        const RuleApplicationReference& application = *value.asApplication();
        Object members;
        if (application.name && !application.name->isEmpty()) {
            members.emplace(QStringLiteral("appName"), string(*application.name));
        }
        if (application.bundleIdentifier && !application.bundleIdentifier->isEmpty()) {
            members.emplace(QStringLiteral("bundleID"), string(*application.bundleIdentifier));
        }
        return object(std::move(members));
    }
    case Type::array: {
        Array elements;
        for (const RuleComponentValue& element : *value.asArray()) {
            elements.push_back(make(element));
        }
        return array(std::move(elements));
    }
    case Type::boolean:
        return boolean(*value.asBoolean());
    case Type::integer:
        return integer(*value.asInteger());
    case Type::number:
        return number(*value.asNumber());
    case Type::string:
        return string(*value.asString());
    case Type::stringList: {
        Array elements;
        for (const QString& text : *value.asStringList()) {
            elements.push_back(string(text));
        }
        return array(std::move(elements));
    }
    case Type::date:
        return string(isoDateText(*value.asDate()));
    case Type::time:
        return string(timeOfDayText(*value.asTime()));
    case Type::dictionary: {
        Object members;
        for (const auto& [key, member] : *value.asDictionary()) {
            members.emplace(key, make(member));
        }
        return object(std::move(members));
    }
    case Type::null:
        return null();
    }
    Q_UNREACHABLE();
}

RuleLoggerLoggedValue RuleLoggerLoggedValue::redacted(const RuleComponentValue& value) {
    using Type = RuleComponentValue::ValueType;
    switch (value.type()) {
    case Type::string:
        return redactedText(*value.asString());
    case Type::array:
        return collectionSummary("array", qsizetype(value.asArray()->size()));
    case Type::stringList:
        return collectionSummary("string-list", value.asStringList()->size());
    case Type::dictionary:
        return collectionSummary("dictionary", qsizetype(value.asDictionary()->size()));
    default:
        return make(value);
    }
}

bool RuleLoggerLoggedValue::isRedactionSummary() const {
    const Object* members = asObject();
    return members && members->contains(QStringLiteral("type")) &&
           (members->contains(QStringLiteral("length")) || members->contains(QStringLiteral("count")));
}

RuleLoggerLoggedValue RuleLoggerLoggedValue::redactedText(const QString& text) {
    qint64 utf8Length = 0;
    bool whitespace = false;
    bool lineBreak = false;
    bool nonASCII = false;
    // Walks code points instead of converting, so the text is never copied for a description.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        // An unpaired surrogate is written as U+FFFD, three bytes.
        utf8Length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        whitespace = whitespace || QChar::isSpace(c);
        lineBreak = lineBreak || isLineBreak(c);
        nonASCII = nonASCII || c > 0x7F;
    }
    return object({
        {QStringLiteral("type"), string(QStringLiteral("string"))},
        {QStringLiteral("length"), integer(graphemeCount(text))},
        {QStringLiteral("utf8ByteLength"), integer(utf8Length)},
        {QStringLiteral("containsWhitespace"), boolean(whitespace)},
        {QStringLiteral("containsLineBreak"), boolean(lineBreak)},
        {QStringLiteral("containsNonASCII"), boolean(nonASCII)},
        {QStringLiteral("usesCanonicalPrecomposition"),
         boolean(!nonASCII || text.normalized(QString::NormalizationForm_C) == text)},
        {QStringLiteral("redacted"), boolean(true)},
    });
}

QJsonValue RuleLoggerLoggedValue::toJson() const {
    switch (type()) {
    case ValueType::string:
        return *asString();
    case ValueType::boolean:
        return *asBoolean();
    case ValueType::integer:
        return *asInteger();
    case ValueType::number:
        return *asNumber();
    case ValueType::object:
        return ruleLoggerDetailsToJson(*asObject());
    case ValueType::array: {
        QJsonArray elements;
        for (const RuleLoggerLoggedValue& element : *asArray()) {
            elements.append(element.toJson());
        }
        return elements;
    }
    case ValueType::null:
        return QJsonValue::Null;
    }
    Q_UNREACHABLE();
}

void RuleLoggerLoggedValue::writeJson(JsonTextWriter& writer) const {
    switch (type()) {
    case ValueType::string:
        writer.string(*asString());
        return;
    case ValueType::boolean:
        writer.boolean(*asBoolean());
        return;
    case ValueType::integer:
        writer.integer(*asInteger());
        return;
    case ValueType::number:
        writer.number(*asNumber());
        return;
    case ValueType::object:
        writeRuleLoggerDetails(writer, *asObject());
        return;
    case ValueType::array:
        writer.beginArray();
        for (const RuleLoggerLoggedValue& element : *asArray()) {
            element.writeJson(writer);
        }
        writer.endArray();
        return;
    case ValueType::null:
        writer.null();
        return;
    }
    Q_UNREACHABLE();
}

RuleLoggerLoggedValue RuleLoggerLoggedValue::fromJson(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return boolean(json.toBool());
    case QJsonValue::Double: {
        // The parser keeps whole numbers that fit in 64 bits as exact integers; a whole
        // double (2.0, 1e3) counts as one too.
        const QCborValue cbor = QCborValue::fromJsonValue(json);
        if (cbor.isInteger()) {
            return integer(cbor.toInteger());
        }
        const double d = json.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -kTwoToThe63 && d < kTwoToThe63) {
            return integer(static_cast<qint64>(d));
        }
        return number(d);
    }
    case QJsonValue::String:
        return string(json.toString());
    case QJsonValue::Object: {
        Object members;
        const QJsonObject jsonObject = json.toObject();
        for (auto it = jsonObject.begin(); it != jsonObject.end(); ++it) {
            members.emplace(it.key(), readAtKey(it.key(), [&] { return fromJson(it.value()); }));
        }
        return object(std::move(members));
    }
    case QJsonValue::Array: {
        Array elements;
        const QJsonArray jsonArray = json.toArray();
        for (qsizetype i = 0; i < jsonArray.size(); ++i) {
            elements.push_back(readAtIndex(i, [&] { return fromJson(jsonArray.at(i)); }));
        }
        return array(std::move(elements));
    }
    case QJsonValue::Undefined:
        break;
    }
    throw RuleDecodingError(QString(), QStringLiteral("Unsupported logged value"));
}

bool operator==(const RuleLoggerLoggedValue& left, const RuleLoggerLoggedValue& right) {
    return left.m_payload == right.m_payload;
}

QJsonObject ruleLoggerDetailsToJson(const RuleLoggerDetails& details) {
    QJsonObject json;
    for (const auto& [key, value] : details) {
        json.insert(key, value.toJson());
    }
    return json;
}

void writeRuleLoggerDetails(JsonTextWriter& writer, const RuleLoggerDetails& details) {
    writer.beginObject();
    if (std::ranges::none_of(details, [](const auto& member) { return mayOrderOtherwise(member.first); })) {
        for (const auto& [key, value] : details) {
            writer.key(key);
            value.writeJson(writer);
        }
    } else {
        std::vector<const RuleLoggerDetails::value_type*> members;
        members.reserve(details.size());
        for (const auto& member : details) {
            members.push_back(&member);
        }
        std::ranges::sort(members, [](const auto* left, const auto* right) {
            return codePointLess(left->first, right->first);
        });
        for (const auto* member : members) {
            writer.key(member->first);
            member->second.writeJson(writer);
        }
    }
    writer.endObject();
}

RuleLoggerDetails ruleLoggerDetailsFromJson(const QJsonValue& json) {
    objectFromJson(json);
    return *RuleLoggerLoggedValue::fromJson(json).asObject();
}

void appendAPILogLine(const QString& api, const QString& detail, RuleLoggerDetails& details) {
    const QString line = api + QStringLiteral(": ") + detail;
    RuleLoggerLoggedValue& log = details[QStringLiteral("apiLog")];
    if (const QString* existing = log.asString()) {
        log = RuleLoggerLoggedValue::string(*existing + u'\n' + line);
    } else {
        log = RuleLoggerLoggedValue::string(line);
    }
}

} // namespace mivo
