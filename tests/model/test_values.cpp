#include "test_values.h"

#include "model/json/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <gtest/gtest.h>

namespace mivo::test {

namespace {

RuleComponentValue fromJsonValue(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Null:
        return RuleComponentValue::null();
    case QJsonValue::Bool:
        return RuleComponentValue::boolean(json.toBool());
    case QJsonValue::Double: {
        const double number = json.toDouble();
        if (number == static_cast<double>(json.toInteger())) {
            return RuleComponentValue::integer(json.toInteger());
        }
        return RuleComponentValue::number(number);
    }
    case QJsonValue::String:
        return RuleComponentValue::string(json.toString());
    case QJsonValue::Array: {
        RuleComponentValue::Array elements;
        for (const QJsonValue& element : json.toArray()) {
            elements.push_back(fromJsonValue(element));
        }
        return RuleComponentValue::array(std::move(elements));
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.contains(QStringLiteral("$number"))) {
            return RuleComponentValue::number(object.value(QStringLiteral("$number")).toDouble());
        }
        if (object.contains(QStringLiteral("$app"))) {
            return RuleComponentValue::application(
                RuleApplicationReference::fromJson(object.value(QStringLiteral("$app"))));
        }
        RuleComponentValue::Dictionary entries;
        for (auto it = object.begin(); it != object.end(); ++it) {
            entries.emplace(it.key(), fromJsonValue(it.value()));
        }
        return RuleComponentValue::dictionary(std::move(entries));
    }
    case QJsonValue::Undefined:
        break;
    }
    return RuleComponentValue::null();
}

QJsonValue toJsonValue(const RuleComponentValue& value) {
    using T = RuleComponentValue::ValueType;
    switch (value.type()) {
    case T::null:
        return QJsonValue::Null;
    case T::boolean:
        return *value.asBoolean();
    case T::integer:
        return *value.asInteger();
    case T::number:
        return QJsonObject{{QStringLiteral("$number"), *value.asNumber()}};
    case T::string:
        return *value.asString();
    case T::array: {
        QJsonArray array;
        for (const RuleComponentValue& element : *value.asArray()) {
            array.append(toJsonValue(element));
        }
        return array;
    }
    case T::dictionary: {
        QJsonObject object;
        for (const auto& [key, entry] : *value.asDictionary()) {
            object.insert(key, toJsonValue(entry));
        }
        return object;
    }
    case T::application:
        return QJsonObject{{QStringLiteral("$app"), value.asApplication()->toJson()}};
    default:
        return value.toJson();
    }
}

} // namespace

RuleComponentValue value(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + json + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << "bad test JSON: " << json;
        std::abort();
    }
    return fromJsonValue(document.array().first());
}

std::string text(const RuleComponentValue& value) {
    return writeJson(toJsonValue(value), JsonLayout::Compact).toStdString();
}

} // namespace mivo::test

namespace mivo {

void PrintTo(const RuleComponentValue& value, std::ostream* out) { *out << test::text(value); }

} // namespace mivo
