#include "model/document/rule_component_value.h"

#include "model/document/rule_document_limits.h"
#include "model/json/json_coding.h"
#include "model/json/json_reader.h"

#include <cmath>

namespace mivo {

namespace {

using ValueType = RuleComponentValue::ValueType;

constexpr ValueType kAllValueTypes[] = {
    ValueType::application, ValueType::array,      ValueType::boolean,    ValueType::integer,
    ValueType::number,      ValueType::string,     ValueType::stringList, ValueType::date,
    ValueType::time,        ValueType::dictionary, ValueType::null,
};

int checkedDepth(int deepestElement) {
    const int depth = deepestElement + 1;
    if (depth > kRuleMaximumValueLevels) {
        throw RuleCodedError(
            QStringLiteral("value_too_deep"),
            QStringLiteral("A value may nest at most %1 levels.").arg(kRuleMaximumValueLevels));
    }
    return depth;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

template <typename Text> std::optional<ValueType> valueTypeNamed(const Text& tag) {
    for (const ValueType type : kAllValueTypes) {
        if (RuleComponentValue::typeName(type) == tag) {
            return type;
        }
    }
    return std::nullopt;
}

// The tags in kAllValueTypes' order, as the bytes a tag read in place is compared with.
constexpr QLatin1StringView kAllValueTypeNames[] = {
    QLatin1StringView("application"), QLatin1StringView("array"),  QLatin1StringView("boolean"),
    QLatin1StringView("integer"),     QLatin1StringView("number"), QLatin1StringView("string"),
    QLatin1StringView("stringList"),  QLatin1StringView("date"),   QLatin1StringView("time"),
    QLatin1StringView("dictionary"),  QLatin1StringView("null"),
};

// The same for a tag read in place, without a text made of each name.
std::optional<ValueType> valueTypeNamed(QLatin1String tag) {
    for (size_t i = 0; i < std::size(kAllValueTypes); ++i) {
        if (kAllValueTypeNames[i] == tag) {
            return kAllValueTypes[i];
        }
    }
    return std::nullopt;
}

// A tag read in place, without a text of its own; none when it needs the general reading.
std::optional<ValueType> plainValueType(const QJsonValue&) { return std::nullopt; }

std::optional<ValueType> plainValueType(const JsonRef& tag) {
    const std::optional<QLatin1String> plain = tag.plainAscii();
    return plain ? valueTypeNamed(*plain) : std::nullopt;
}

} // namespace

QString RuleComponentValue::typeName(ValueType type) {
    switch (type) {
    case ValueType::application:
        return QStringLiteral("application");
    case ValueType::array:
        return QStringLiteral("array");
    case ValueType::boolean:
        return QStringLiteral("boolean");
    case ValueType::integer:
        return QStringLiteral("integer");
    case ValueType::number:
        return QStringLiteral("number");
    case ValueType::string:
        return QStringLiteral("string");
    case ValueType::stringList:
        return QStringLiteral("stringList");
    case ValueType::date:
        return QStringLiteral("date");
    case ValueType::time:
        return QStringLiteral("time");
    case ValueType::dictionary:
        return QStringLiteral("dictionary");
    case ValueType::null:
        return QStringLiteral("null");
    }
    Q_UNREACHABLE();
}

RuleComponentValue RuleComponentValue::fromJson(const QJsonValue& json) { return decode(json, 1); }

RuleComponentValue RuleComponentValue::fromJson(const JsonRef& json) { return decode(json, 1); }

const RuleApplicationReference* RuleComponentValue::asApplication() const {
    const auto* shared = std::get_if<static_cast<std::size_t>(ValueType::application)>(&m_payload);
    return shared != nullptr ? shared->get() : nullptr;
}

const RuleComponentValue::Array* RuleComponentValue::asArray() const {
    const auto* shared = std::get_if<static_cast<std::size_t>(ValueType::array)>(&m_payload);
    return shared != nullptr ? shared->get() : nullptr;
}

const bool* RuleComponentValue::asBoolean() const {
    return std::get_if<static_cast<std::size_t>(ValueType::boolean)>(&m_payload);
}

const qint64* RuleComponentValue::asInteger() const {
    return std::get_if<static_cast<std::size_t>(ValueType::integer)>(&m_payload);
}

const double* RuleComponentValue::asNumber() const {
    return std::get_if<static_cast<std::size_t>(ValueType::number)>(&m_payload);
}

const QString* RuleComponentValue::asString() const {
    return std::get_if<static_cast<std::size_t>(ValueType::string)>(&m_payload);
}

const QStringList* RuleComponentValue::asStringList() const {
    return std::get_if<static_cast<std::size_t>(ValueType::stringList)>(&m_payload);
}

const QDateTime* RuleComponentValue::asDate() const {
    return std::get_if<static_cast<std::size_t>(ValueType::date)>(&m_payload);
}

const QDateTime* RuleComponentValue::asTime() const {
    return std::get_if<static_cast<std::size_t>(ValueType::time)>(&m_payload);
}

const RuleComponentValue::Dictionary* RuleComponentValue::asDictionary() const {
    const auto* shared = std::get_if<static_cast<std::size_t>(ValueType::dictionary)>(&m_payload);
    return shared != nullptr ? shared->get() : nullptr;
}

QString RuleComponentValue::typeName() const { return typeName(type()); }

RuleComponentValue RuleComponentValue::application(RuleApplicationReference reference) {
    return make<ValueType::application>(
        std::make_shared<const RuleApplicationReference>(std::move(reference)));
}

RuleComponentValue RuleComponentValue::array(Array elements) {
    int deepest = 0;
    for (const RuleComponentValue& element : elements) {
        deepest = std::max(deepest, element.m_depth);
    }
    const int depth = checkedDepth(deepest);
    RuleComponentValue value = make<ValueType::array>(std::make_shared<const Array>(std::move(elements)));
    value.m_depth = depth;
    return value;
}

RuleComponentValue RuleComponentValue::boolean(bool value) { return make<ValueType::boolean>(value); }

RuleComponentValue RuleComponentValue::integer(qint64 value) { return make<ValueType::integer>(value); }

RuleComponentValue RuleComponentValue::number(double value) {
    if (!std::isfinite(value)) {
        throw RuleCodedError(QStringLiteral("non_finite_number"),
                             QStringLiteral("A number value must be finite."));
    }
    return make<ValueType::number>(value);
}

RuleComponentValue RuleComponentValue::string(QString text) {
    return make<ValueType::string>(std::move(text));
}

RuleComponentValue RuleComponentValue::stringList(QStringList texts) {
    return make<ValueType::stringList>(std::move(texts));
}

RuleComponentValue RuleComponentValue::date(const QDateTime& instant) {
    return make<ValueType::date>(instant.toUTC());
}

RuleComponentValue RuleComponentValue::time(const QDateTime& instant) {
    return make<ValueType::time>(instant.toUTC());
}

RuleComponentValue RuleComponentValue::dictionary(Dictionary entries) {
    int deepest = 0;
    for (const auto& [key, entry] : entries) {
        deepest = std::max(deepest, entry.m_depth);
    }
    const int depth = checkedDepth(deepest);
    RuleComponentValue value =
        make<ValueType::dictionary>(std::make_shared<const Dictionary>(std::move(entries)));
    value.m_depth = depth;
    return value;
}

bool RuleComponentValue::matches(RuleValueType declared) const {
    switch (type()) {
    case ValueType::integer:
    case ValueType::number:
        return declared == RuleValueType::integer || declared == RuleValueType::number;
    case ValueType::null:
        return false;
    default:
        return rawName(declared) == typeName();
    }
}

std::optional<qint64> RuleComponentValue::integerValue() const {
    double d = 0;
    if (const qint64* i = asInteger()) {
        d = static_cast<double>(*i);
    } else if (const double* n = asNumber()) {
        d = *n;
    } else {
        return std::nullopt;
    }
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (!std::isfinite(d) || d < -kTwoToThe63 || d >= kTwoToThe63 || d != std::round(d)) {
        return std::nullopt;
    }
    return static_cast<qint64>(d);
}

bool RuleComponentValue::isEmptyValue() const {
    switch (type()) {
    case ValueType::string:
        return isBlank(*asString());
    case ValueType::stringList:
        return std::all_of(asStringList()->cbegin(), asStringList()->cend(), isBlank);
    case ValueType::array:
        return asArray()->empty();
    case ValueType::dictionary:
        return asDictionary()->empty();
    case ValueType::application:
        return !asApplication()->isSpecified();
    case ValueType::null:
        return true;
    case ValueType::boolean:
    case ValueType::integer:
    case ValueType::number:
    case ValueType::date:
    case ValueType::time:
        return false;
    }
    Q_UNREACHABLE();
}

QJsonObject RuleComponentValue::toJson() const {
    QJsonObject object{{QStringLiteral("type"), typeName()}};
    QJsonValue payload;
    switch (type()) {
    case ValueType::application:
        payload = asApplication()->toJson();
        break;
    case ValueType::array: {
        QJsonArray elements;
        for (const RuleComponentValue& element : *asArray()) {
            elements.append(element.toJson());
        }
        payload = elements;
        break;
    }
    case ValueType::boolean:
        payload = *asBoolean();
        break;
    case ValueType::integer:
        payload = *asInteger();
        break;
    case ValueType::number:
        // The JSON writer refuses a non-finite double, should one ever get here.
        payload = *asNumber();
        break;
    case ValueType::string:
        payload = *asString();
        break;
    case ValueType::stringList:
        payload = QJsonArray::fromStringList(*asStringList());
        break;
    case ValueType::date:
        payload = dateTimeText(*asDate());
        break;
    case ValueType::time:
        payload = dateTimeText(*asTime());
        break;
    case ValueType::dictionary: {
        QJsonObject entries;
        for (const auto& [key, entry] : *asDictionary()) {
            entries.insert(key, entry.toJson());
        }
        payload = entries;
        break;
    }
    case ValueType::null:
        return object;
    }
    object.insert(QStringLiteral("value"), payload);
    return object;
}

template <typename Json> RuleComponentValue RuleComponentValue::decode(const Json& json, int level) {
    if (level > kRuleMaximumValueLevels) {
        throw RuleDecodingError(
            QString(), QStringLiteral("values nest more than %1 levels").arg(kRuleMaximumValueLevels));
    }
    const BasicJsonObjectReader<Json> reader(json);
    const QString typeKey = QStringLiteral("type");
    const Json tagValue = reader.required(typeKey);
    std::optional<ValueType> found = plainValueType(tagValue);
    if (!found) {
        const QString tag = readAtKey(typeKey, [&] { return stringFromJson(tagValue); });
        found = valueTypeNamed(tag);
        if (!found) {
            throw RuleDecodingError(typeKey, QStringLiteral("unknown value type \"%1\"").arg(tag));
        }
    }
    const QString valueKey = QStringLiteral("value");
    switch (*found) {
    case ValueType::null:
        return null();
    case ValueType::application:
        return application(reader.read(
            valueKey, [](const auto& member) { return RuleApplicationReference::fromJson(member); }));
    case ValueType::array:
        return reader.read(valueKey, [&](const auto& member) {
            const auto elements = arrayFromJson(member);
            Array values;
            values.reserve(elements.size());
            for (qsizetype i = 0; i < elements.size(); ++i) {
                values.push_back(readAtIndex(i, [&] { return decode(elements.at(i), level + 1); }));
            }
            return array(std::move(values));
        });
    case ValueType::boolean:
        return boolean(reader.read(valueKey, boolFromJson));
    case ValueType::integer:
        return integer(reader.read(valueKey, integerFromJson));
    case ValueType::number:
        return number(reader.read(valueKey, numberFromJson));
    case ValueType::string:
        // Most are the options components are made with ("equals", "any"), repeated throughout.
        return string(reader.read(valueKey, sharedStringFromJson));
    case ValueType::stringList:
        return reader.read(valueKey, [](const auto& member) {
            const auto elements = arrayFromJson(member);
            QStringList texts;
            texts.reserve(elements.size());
            for (qsizetype i = 0; i < elements.size(); ++i) {
                texts.append(readAtIndex(i, [&] { return stringFromJson(elements.at(i)); }));
            }
            return stringList(std::move(texts));
        });
    case ValueType::date:
        return date(reader.read(valueKey, dateTimeFromJson));
    case ValueType::time:
        return time(reader.read(valueKey, dateTimeFromJson));
    case ValueType::dictionary:
        return reader.read(valueKey, [&](const auto& member) {
            const auto object = objectFromJson(member);
            Dictionary::Entries entries;
            entries.reserve(object.size());
            forEachMember(object, [&](const QString& key, const auto& entry) {
                entries.emplace_back(key, readAtKey(key, [&] { return decode(entry, level + 1); }));
            });
            // The members come once each and in key order: the dictionary only checks that.
            return dictionary(Dictionary(std::move(entries)));
        });
    }
    Q_UNREACHABLE();
}

bool operator==(const RuleComponentValue& left, const RuleComponentValue& right) {
    // Each case compares with its own ==: doubles by IEEE equality, instants by the moment they
    // name, applications, arrays and dictionaries by what they hold.
    if (left.m_payload.index() != right.m_payload.index()) {
        return false;
    }
    return std::visit(
        []<typename Left, typename Right>(const Left& leftCase, const Right& rightCase) {
            if constexpr (!std::is_same_v<Left, Right>) {
                return false;
            } else if constexpr (requires { leftCase.get(); }) {
                return leftCase == rightCase || *leftCase == *rightCase;
            } else {
                return leftCase == rightCase;
            }
        },
        left.m_payload, right.m_payload);
}

} // namespace mivo
